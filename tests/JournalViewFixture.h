#pragma once

#include "JournalWait.h"
#include "ManualClock.h"
#include "TestSpeakers.h"

#include "services/dictionary/WordLookup.h"
#include "services/journal/JournalStorage.h"
#include "views/journal/JournalTableModel.h"
#include "views/journal/JournalView.h"
#include "views/journal/WordSpeaker.h"
#include "views/widgets/AccessibleRoles.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QSemaphore>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <mutex>
#include <optional>

// The journal tab as the tests of each of its jobs meet it: a tab of its own
// over a journal file in a temporary folder, on screen, with a player and a
// dictionary the test answers for; and the ways a test fills the journal and
// works its cells as a user does.
class JournalViewFixture
{
public:
    // Records what the journal asked of its player; Play All words can be held
    // until the test releases them.
    class FakeSpeaker : public WordSpeaker
    {
    public:
        void pronounce(const QString& word) override { pronounced << word; }
        bool playWordSync(const QString& word) override
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                played << word;
                playedAtMs << clock.elapsed();
            }
            if (holdWords) {
                release.acquire();
            }
            return true;
        }
        void stop() override { ++stops; }

        QStringList playedWords()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return played;
        }
        QList<qint64> playTimes()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return playedAtMs;
        }

        QStringList pronounced;
        int stops = 0;
        bool holdWords = false;
        QSemaphore release;

    private:
        std::mutex mutex;
        QStringList played;
        QList<qint64> playedAtMs;
        QElapsedTimer clock = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
    };

    // A dictionary whose answers the test hands out when it wants.
    struct FakeLookup : WordLookup
    {
        QStringList words;
        QList<Completion> pending;

        void lookup(const QString& word, bool recordRecentLookup, Completion completion) override
        {
            QVERIFY(recordRecentLookup); // a filled word counts as looked up
            words << word;
            pending << std::move(completion);
        }
        void answer(Decoded<DictionaryResult> result)
        {
            QVERIFY(!pending.isEmpty());
            pending.takeFirst()(std::move(result));
        }
    };

    static WordEntry entry(const QString& word, const QString& definition, const QString& notes = {},
                           std::optional<QString> source = std::nullopt, const QString& pos = "noun",
                           const QString& example = {})
    {
        return WordEntry::make(word, definition, pos, example, notes, std::move(source));
    }

protected:
    // Each test starts from an empty journal on screen.
    void openView()
    {
        AccessibleRoles::install();
        m_dir = std::make_unique<QTemporaryDir>();
        m_storage = std::make_unique<JournalStorage>(m_dir->filePath("journal.db"));
        QTRY_VERIFY(m_storage->hasLoaded());
        m_view = std::make_unique<JournalView>(*m_storage, testSpeakers(), nullptr);
        m_speaker = std::make_shared<FakeSpeaker>();
        m_view->setSpeaker(m_speaker);
        m_lookup.words.clear();
        m_lookup.pending.clear();
        m_view->setDictionary(&m_lookup);
        m_view->resize(1400, 520);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void closeView()
    {
        JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
        if (m_view) {
            for (QMessageBox* box : m_view->findChildren<QMessageBox*>()) {
                box->close();
            }
        }
        m_view.reset();
        m_storage.reset();
    }

    void addEntries(const QList<WordEntry>& entries)
    {
        for (const WordEntry& e : entries) {
            QCOMPARE(JournalWait::add(*m_storage, e), JournalAddResult::stored);
        }
    }

    // Five words added a second apart, newest last, to be sorted every way.
    void addFiveFruits()
    {
        ManualClock clock;
        for (const char* word : {"pear", "Apple", "mango", "banana", "cherry"}) {
            addEntries({entry(word, QStringLiteral("fruit ") + word)});
            clock.advance(1000);
        }
    }

    QStringList wordsInOrder() const
    {
        QStringList words;
        for (int row = 0; row < m_view->table()->model()->rowCount(); ++row) {
            words << cell(row, JournalTableModel::WordColumn).data().toString();
        }
        return words;
    }

    // A journal as a user's looks after a while: every source, long and short
    // parts of speech, a row with nothing but a word.
    void addFifteenWords()
    {
        const QStringList sources = {"NOAD", "AI", "Wiktionary", "Free Dictionary API", ""};
        const QStringList kinds = {"adjective", "noun", "verb", "adverb", "interjection"};
        const QStringList words = {"ephemeral", "serendipity", "laconic", "quell", "petrichor", "halcyon", "ebullient",
                                   "mellifluous", "sonder", "limerence", "apricity", "vellichor", "eloquence",
                                   "sempiternal", "ineffable"};
        ManualClock clock(QDateTime(QDate(2026, 9, 28), QTime(9, 30)));
        for (int i = 0; i < words.size(); ++i) {
            const QString source = sources.at(i % sources.size());
            addEntries({entry(words.at(i), "A definition long enough to need more room than its column has here.",
                              i % 3 ? QString() : QString("Synonyms: one, two. Antonyms: three"),
                              source.isEmpty() ? std::nullopt : std::optional<QString>(source), kinds.at(i % kinds.size()),
                              i % 2 ? QString() : QString("An example sentence, also rather long."))});
            clock.advance(86'400'000);
        }
    }

    QModelIndex cell(int row, int column) const
    {
        return m_view->table()->model()->index(row, column);
    }

    QLineEdit* openEditor(int row, int column)
    {
        QTableView* table = m_view->table();
        const QModelIndex index = cell(row, column);
        if (table->currentIndex() == index) {
            table->setCurrentIndex(QModelIndex());
        }
        table->setCurrentIndex(index);
        table->edit(index); // as a click, F2 or Return does
        const QRect area = table->visualRect(index);
        for (QLineEdit* e : table->viewport()->findChildren<QLineEdit*>()) {
            if (e->isVisible() && area.intersects(e->geometry())) {
                return e;
            }
        }
        return nullptr;
    }

    void commitWithReturn(int row, int column, const QString& text)
    {
        QLineEdit* editor = openEditor(row, column);
        QVERIFY(editor);
        editor->selectAll();
        editor->del();
        bool typeable = true;
        for (QChar c : text) {
            typeable = typeable && c.unicode() >= 0x20 && c.unicode() < 0x7F;
        }
        if (typeable) {
            QTest::keyClicks(editor, text);
        } else {
            editor->insert(text); // QTest types only ASCII
        }
        pressReturn(editor);
    }

    // The delegate commits a Return on the next turn of the event loop.
    void pressReturn(QLineEdit* editor)
    {
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    QString buttonText(const char* name) const
    {
        auto* button = m_view->findChild<QAbstractButton*>(QString::fromLatin1(name));
        return button ? button->text() : QString();
    }

    template <typename T>
    T* waitForChild(const QString& name)
    {
        T* found = nullptr;
        (void)QTest::qWaitFor([&] {
            found = m_view->findChild<T*>(name);
            return found && found->isVisible();
        }, 3000);
        return found;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<JournalStorage> m_storage;
    std::unique_ptr<JournalView> m_view;
    std::shared_ptr<FakeSpeaker> m_speaker;
    FakeLookup m_lookup;
};
