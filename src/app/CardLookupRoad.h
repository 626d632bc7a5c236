#pragma once

#include "app/KeyablePanel.h"
#include "app/LookupRoad.h"

#include "models/DictionaryResult.h"
#include "models/JournalAddResult.h"
#include "models/JournalDraft.h"
#include "services/journal/JournalDraftAdder.h"
#include "utilities/Decoded.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class AIConfigStore;
class AccessibilityMonitor;
class GlobalInputMonitor;
class JournalStorage;
class QMessageBox;
class TriggerManager;
class WindowActivation;
class WordLookup;

// The main road: from a recognised gesture to the definition card at the
// pointer. It reads the selection (unless the gesture read it), cleans it,
// shows the loading card, asks the dictionary and replaces the card with the
// result; it owns the card window and its click-outside monitor. A word for
// the main window it only announces (wordTabRequested): its owner opens the
// tab. Main thread only.
class CardLookupRoad : public QObject, public LookupRoad
{
    Q_OBJECT

public:
    // What the card view is made with.
    struct CardContent
    {
        QString word;
        std::optional<DictionaryResult> result;
        bool isLoading = false;
        // The draft as the card fills it, under the source tag of the button
        // (a definition's or an AI insight's); the road adds the word.
        std::function<void(const JournalDraft& draft, JournalAddDone done)> onAddToJournal;
        std::function<void()> onDismiss;
        std::function<void()> onAIInsightLoaded; // empty unless a result is shown and AI is usable
    };
    struct CardView
    {
        QWidget* widget = nullptr;
        // The transparent margin the view draws its shadow in (0 without a compositor).
        int margin = 0;
        // Tells the view the tallest card its window may have, so its content
        // scrolls rather than reaching past the window; may be empty.
        std::function<void(int maxCardHeight)> limitHeight;
        // Tells a screen reader what the card shows, without the keyboard
        // moving: for a result card that comes up over another application.
        // May be empty.
        std::function<void()> tellReader;
    };
    // The parts are the app's (AppServices); none may be null or empty but
    // the journal (without one every save fails) and the pointer, which is
    // QCursor::pos() when empty.
    struct Dependencies
    {
        TriggerManager* triggers = nullptr;
        AccessibilityMonitor* reader = nullptr;
        GlobalInputMonitor* input = nullptr;
        // The cleaned selection's dictionary (DictionaryService); each card
        // lookup is recorded as a recent lookup.
        WordLookup* dictionary = nullptr;
        // A shown result gets an AI section when this has a valid configuration.
        AIConfigStore* aiConfig = nullptr;
        // Where the card's add buttons save.
        JournalStorage* journal = nullptr;
        // How the card's window takes the keyboard.
        WindowActivation* activation = nullptr;
        std::function<QPoint()> pointer;
        std::function<CardView(const CardContent&)> buildCard;
        // Readies what the first card needs; run once, soon after the road is made.
        std::function<void()> warmUpCard;
    };

    explicit CardLookupRoad(Dependencies dependencies, QObject* parent = nullptr);
    ~CardLookupRoad() override;

    // LookupRoad
    void listenForGestures() override;
    void startSelectionPoll() override;
    void unregisterTriggers() override;
    void stopSelectionPoll() override;
    void closeCard(bool fade) override;
    bool isCardWindow(const QWidget* window) const override;
    void lookupWordAndShowPopup(const QString& text) override;
    void lookupWord(const QString& text) override;
    bool hasAccessibilityPermission() const override;
    void openAccessibilitySettings() override;

    // The gesture's handler: the selection the gesture read (cleaned), or,
    // when it read none, the one read now; once it is in, the card.
    void handleLookup(const std::optional<QString>& selection = std::nullopt);
    void showDefinitionPopup(const QString& word, const std::optional<DictionaryResult>& definition, bool isLoading);

    KeyablePanel* popupWindow() const { return m_popupWindow; }
    bool hasClickMonitor() const { return m_popupClickMonitor != 0; }

signals:
    // lookupWord's end: the word, cleaned, wants its tab in the main window.
    void wordTabRequested(const QString& word);

private:
    // The rest of handleLookup, once the selection is known; a gesture's own
    // read comes cleaned already.
    void lookUpSelection(const QString& text, bool isCleaned);
    void showNoTextSelectedAlert();
    // Closes a replaced card; the object goes once it is safe to spend the
    // time (see disposeRetiredCards).
    void retireCard(KeyablePanel* card);
    void disposeRetiredCards();
    void installClickOutsideMonitor();
    void removeClickOutsideMonitor();
    TriggerManager& triggers() const;
    AccessibilityMonitor& reader() const;
    GlobalInputMonitor& input() const;

    Dependencies m_dependencies;
    JournalDraftAdder m_journal;
    QPointer<KeyablePanel> m_popupWindow;
    // Closed cards not yet taken apart.
    QList<QPointer<KeyablePanel>> m_retiredCards;
    QPointer<QMessageBox> m_noTextSelectedAlert; // the one showing, if any
    int m_popupMargin = 0;
    int m_popupClickMonitor = 0;
    // Each card lookup's number; only the newest may act on the card.
    quint64 m_lookupSerial = 0;
};
