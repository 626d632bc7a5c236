#pragma once

#include "services/speech/PronunciationPlayer.h"

#include <QObject>

#include <memory>

// Makes the pronunciation players of the views, all over the same parts: the
// audio player's recipe, the network checks and the offline banner (the
// app's, AppServices). The parts outlive the factory; the factory cuts the
// players' link to them when it goes, so playback still under way on a pool
// thread then touches neither.
class SpeakerFactory
{
public:
    explicit SpeakerFactory(PronunciationPlayer::Parts parts);
    ~SpeakerFactory();
    SpeakerFactory(const SpeakerFactory&) = delete;
    SpeakerFactory& operator=(const SpeakerFactory&) = delete;

    PronunciationPlayer* make(QObject* parent = nullptr) const;

private:
    std::shared_ptr<PronunciationPlayer::Link> m_link;
};
