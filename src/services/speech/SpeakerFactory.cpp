/*
 * Every player made shares one link over the parts, closed when the factory goes.
 */
#include "services/speech/SpeakerFactory.h"

SpeakerFactory::SpeakerFactory(PronunciationPlayer::Parts parts)
    : m_link(std::make_shared<PronunciationPlayer::Link>(std::move(parts)))
{
}

SpeakerFactory::~SpeakerFactory()
{
    // Playback still running on pool threads then stops touching the parts.
    m_link->close();
}

PronunciationPlayer* SpeakerFactory::make(QObject* parent) const
{
    return new PronunciationPlayer(m_link, parent);
}
