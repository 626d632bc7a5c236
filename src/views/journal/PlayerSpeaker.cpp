#include "views/journal/PlayerSpeaker.h"

#include "services/speech/PronunciationPlayer.h"
#include "services/speech/SpeakerFactory.h"

PlayerSpeaker::PlayerSpeaker(const SpeakerFactory& speakers)
    : m_player(speakers.make(), [](PronunciationPlayer* player) { player->deleteLater(); })
{
}

// The journal has no dictionary audio address: the player goes straight to
// its text-to-speech source.
void PlayerSpeaker::pronounce(const QString& word)
{
    m_player->pronounce(word);
}

bool PlayerSpeaker::playWordSync(const QString& word)
{
    return m_player->playWordSync(word);
}

void PlayerSpeaker::stop()
{
    m_player->stop();
}
