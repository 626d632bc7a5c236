#pragma once

#include "FakeNetworkStatus.h"
#include "TestHttp.h"
#include "app/PlatformServices.h"
#include "services/network/OfflineBannerCoordinator.h"
#include "services/speech/SpeakerFactory.h"

// The pronunciation players of a test's views: the audio player the settings
// name (FakeAudioPlayer sets it), the network taken as online, a banner of
// their own and the shared network client. One for the test process, like
// the app's (AppServices); a test that watches the network or the banner
// makes its own factory.
inline const SpeakerFactory& testSpeakers()
{
    static OfflineBannerCoordinator* banner = new OfflineBannerCoordinator();
    static const FakeNetworkStatus* online = new FakeNetworkStatus();
    static const SpeakerFactory* speakers = new SpeakerFactory(
        PronunciationPlayer::Parts{&PlatformServices::audioPlayer, online, banner, &testHttp()});
    return *speakers;
}
