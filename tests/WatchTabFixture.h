#pragma once

#include "TestKeychain.h"
#include "TestSpeakers.h"
#include "AppWordLevels.h"
#include "FakeCaptionSource.h"
#include "FakeUrlOpener.h"
#include "FakeWatchPages.h"
#include "FakeWordLookup.h"

#include "services/ai/AIConfigStore.h"
#include "services/journal/JournalEntries.h"
#include "services/watch/WatchAutoPopupsStore.h"
#include "services/watch/WordDifficulty.h"
#include "utilities/Settings.h"
#include "views/watch/YouTubeTabView.h"

#include <QHash>

#include <memory>

namespace WatchTabFixture {
inline CaptionCue cue(double start, double duration, const QString& text)
{
    CaptionCue c;
    c.start = start;
    c.duration = duration;
    c.text = text;
    return c;
}

// The tab over fakes: pages, caption downloads and lookups answered by hand.
struct Rig
{
    // Caption levels of a few words; the others have none.
    struct Levels : WordDifficulty
    {
        int difficultyOrdinal(const QString& token) const override
        {
            static const QHash<QString, int> levels{
                {"ephemeral", 5}, {"serene", 4}, {"nature", 2}, {"luminous", 4}};
            return levels.value(token, -1);
        }
    };
    // The journal's entries, as the test sets them.
    struct Journal : JournalEntries
    {
        QList<WordEntry> list;
        const QList<WordEntry>& entries() const override { return list; }
    };
    FakeWatchPages pages;
    FakeUrlOpener opener;
    FakeCaptionSource captions;
    QList<FakeCaptionSource::Request>& captionRequests = captions.requests;
    FakeWordLookup dictionary;
    QList<FakeWordLookup::Call>& lookups = dictionary.calls;
    Levels levels;
    Journal journal;
    int fullScreenToggles = 0;
    int fullScreenLeaves = 0;
    QStringList added; // "word|definition"
    bool withAddCallback = true;
    QUrl siteBase{QStringLiteral("http://127.0.0.1:8123")};
    // What the definition panel's AI section follows; the settings have AI off.
    AIConfigStore aiConfig{testKeychain()};
    // Read from the settings as each test starts them.
    WatchAutoPopupsStore autoPopups;

    YouTubeTabView::Services services()
    {
        YouTubeTabView::Services s;
        s.pages = pages.factory();
        s.displayLemmatizer = &appLemmatizer();
        s.speakers = &testSpeakers();
        captions.videoIDOf = [](const QString& text) -> std::optional<QString> {
            const qsizetype at = text.indexOf(QStringLiteral("v="));
            if (at >= 0)
                return text.mid(at + 2);
            if (text.startsWith(QStringLiteral("id:")))
                return text.mid(3);
            return std::nullopt;
        };
        s.session.captions = &captions;
        s.siteBase = siteBase;
        // The learner's level stays B1.
        s.session.difficulty = &levels;
        s.session.journal = &journal;
        s.popup.lookup = &dictionary;
        // No insight road: the panel asks for no AI insight.
        s.toggleNativeFullScreen = [this] { ++fullScreenToggles; };
        s.leaveNativeFullScreen = [this] { ++fullScreenLeaves; };
        s.urlOpener = &opener;
        s.aiConfig = &aiConfig;
        s.autoPopups = &autoPopups;
        return s;
    }

    MainWindowCallbacks callbacks()
    {
        MainWindowCallbacks c;
        if (withAddCallback) {
            c.onAddToJournal = [this](const JournalDraft& draft, JournalAddDone done) {
                added << draft.word + "|" + draft.definition;
                done({JournalAddResult::stored, {}});
            };
        }
        return c;
    }

    std::unique_ptr<YouTubeTabView> make(bool fullScreen = false)
    {
        auto tab = std::make_unique<YouTubeTabView>(services(), callbacks(), fullScreen);
        tab->resize(1200, 800);
        return tab;
    }
};

// Automatic cards on in full screen, at their default place: as each test
// starts.
inline void resetSettings()
{
    Settings::shared().setValue(SettingsKeys::watchAutoPopupsInFullscreen, true);
    Settings::shared().remove(SettingsKeys::watchAutoPopupNormCenterX);
    Settings::shared().remove(SettingsKeys::watchAutoPopupNormCenterY);
}
} // namespace WatchTabFixture
