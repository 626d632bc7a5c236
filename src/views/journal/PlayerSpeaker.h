#pragma once

#include "views/journal/WordSpeaker.h"

#include <memory>

class PronunciationPlayer;
class SpeakerFactory;

// The journal's speaker on a pronunciation player of its own. Play All's
// worker holds this object, so the player outlives a tab closed mid-run and
// is then deleted on its own thread.
class PlayerSpeaker : public WordSpeaker
{
public:
    explicit PlayerSpeaker(const SpeakerFactory& speakers);

    void pronounce(const QString& word) override;
    bool playWordSync(const QString& word) override;
    void stop() override;

private:
    std::shared_ptr<PronunciationPlayer> m_player;
};
