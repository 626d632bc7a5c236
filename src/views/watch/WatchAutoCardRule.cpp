/*
 * Answers each time report with a card verdict. The verdict is withdrawn while cards are not
 * allowed or the player is stopped. Otherwise each new cue gives wanted or withdrawn once, and
 * everything else leaves the card unchanged.
 */
#include "views/watch/WatchAutoCardRule.h"

#include "views/watch/CaptionWords.h"
#include "views/watch/WatchLearner.h"

WatchAutoCardRule::WatchAutoCardRule(bool isWindowFullScreen, bool enabled)
    : m_fullScreen(isWindowFullScreen), m_enabled(enabled)
{
}

WatchAutoCardRule::Verdict WatchAutoCardRule::timeReported(const Playback& playback, const WatchLearner& learner)
{
    // Clearing the signature here lets the same line bring its card again once cards come back.
    if (!allowsCards() || playback.playerStopped) {
        forgetLine();
        return {Verdict::Card::withdrawn, {}};
    }
    // Missing or empty captions, or a page that is not playing, leave both the card and the
    // remembered line as they are.
    if (!playback.captions || playback.captions->isEmpty() || !playback.playerPlays)
        return {};
    const int index = CaptionWords::currentCueIndex(*playback.captions, playback.time);
    if (index < 0)
        return {};
    const CaptionCue& cue = playback.captions->at(index);
    QString signature = CaptionWords::cueSignature(cue);
    if (signature == m_lastCueSignature)
        return {};
    m_lastCueSignature = std::move(signature);
    if (const auto word = CaptionWords::firstWorthLearningWord(cue.text, learner.rules()))
        return {Verdict::Card::wanted, *word};
    return {Verdict::Card::withdrawn, {}};
}
