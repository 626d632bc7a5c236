#include "platform/AudioPlayer.h"

#include "platform/PlatformFactory.h"

std::unique_ptr<AudioPlayer> AudioPlayer::fromSettings()
{
    return PlatformFactory<AudioPlayer>::make();
}
