#include "app/CardLookupRoad.h"

#include "app/KeyablePanel.h"
#include "models/SourceTags.h"
#include "platform/GlobalInputMonitor.h"
#include "services/input/AccessibilityMonitor.h"
#include "services/input/TriggerManager.h"
#include "services/ai/AIConfigStore.h"
#include "services/dictionary/WordLookup.h"
#include "utilities/CardPlacement.h"
#include "utilities/Log.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

// The road's lines keep the delegate's name ("AppDelegate: "), which ran this
// road before it had a class of its own: tests and log readers look for them
// under it.

namespace {
// The card is as tall as its content wants, up to the height its state
// allows; a short definition does not leave an empty card below it.
int cardHeightFor(const QWidget* view, int maxCardHeight, int margin)
{
    if (!view) {
        return maxCardHeight;
    }
    int hint = view->sizeHint().height();
    if (hint <= 0 && view->layout()) {
        hint = view->layout()->sizeHint().height();
    }
    const int wanted = hint - 2 * margin;
    return wanted > 0 ? std::min(wanted, maxCardHeight) : maxCardHeight;
}

QString kindOf(const QString& text)
{
    return text.contains(' ') ? QStringLiteral("phrase") : QStringLiteral("word");
}
} // namespace

CardLookupRoad::CardLookupRoad(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)),
      m_journal(m_dependencies.journal ? JournalDraftAdder(*m_dependencies.journal) : JournalDraftAdder())
{
    if (!m_dependencies.pointer) {
        m_dependencies.pointer = [] { return QCursor::pos(); };
    }
    if (m_dependencies.warmUpCard) {
        // In a turn of its own, so the app's start is not held up by it; a
        // gesture can come any time after.
        QTimer::singleShot(0, this, [this] { m_dependencies.warmUpCard(); });
    }
}

CardLookupRoad::~CardLookupRoad()
{
    removeClickOutsideMonitor();
    delete m_popupWindow;
    qDeleteAll(m_retiredCards);
    delete m_noTextSelectedAlert;
}

TriggerManager& CardLookupRoad::triggers() const
{
    return *m_dependencies.triggers;
}

AccessibilityMonitor& CardLookupRoad::reader() const
{
    return *m_dependencies.reader;
}

GlobalInputMonitor& CardLookupRoad::input() const
{
    return *m_dependencies.input;
}

void CardLookupRoad::listenForGestures()
{
    QPointer<CardLookupRoad> self(this);
    triggers().setActivationHandler([self](const std::optional<QString>& selection) {
        Log::line(QStringLiteral("QuillomarchApp: Activation handler called!"));
        if (self) {
            self->handleLookup(selection);
        }
    });
}

void CardLookupRoad::startSelectionPoll()
{
    reader().startMonitoring();
}

void CardLookupRoad::unregisterTriggers()
{
    triggers().unregisterTriggers();
}

void CardLookupRoad::stopSelectionPoll()
{
    reader().stopMonitoring();
}

bool CardLookupRoad::hasAccessibilityPermission() const
{
    reader().checkAccessibilityPermission(false);
    return reader().hasAccessibilityPermission();
}

void CardLookupRoad::openAccessibilitySettings()
{
    // There is no settings pane that grants this on X11; checking again is
    // all that can be done.
    reader().requestPermission();
}

bool CardLookupRoad::isCardWindow(const QWidget* window) const
{
    return window && window == m_popupWindow;
}

void CardLookupRoad::closeCard(bool fade)
{
    if (m_popupWindow) {
        if (fade) {
            m_popupWindow->fadeOutAndClose(0.2);
        } else {
            m_popupWindow->close();
        }
    }
    if (fade && m_popupWindow) {
        // The main window took over: the card is done with once it has faded.
        KeyablePanel* fading = m_popupWindow;
        m_popupWindow = nullptr;
        QTimer::singleShot(400, fading, &QObject::deleteLater);
    }
    // No card is on its way: the ones replaced before can go now.
    disposeRetiredCards();
    removeClickOutsideMonitor();
}

void CardLookupRoad::retireCard(KeyablePanel* card)
{
    if (!card) {
        return;
    }
    card->close();
    m_retiredCards.append(card);
}

void CardLookupRoad::disposeRetiredCards()
{
    for (const QPointer<KeyablePanel>& card : std::as_const(m_retiredCards)) {
        if (card) {
            card->deleteLater();
        }
    }
    m_retiredCards.clear();
}

void CardLookupRoad::handleLookup(const std::optional<QString>& selection)
{
    Log::line(QStringLiteral("AppDelegate: handleLookup() called"));
    reader().checkAccessibilityPermission(false);
    Log::line(QStringLiteral("AppDelegate: Accessibility permission status: ") +
              (reader().hasAccessibilityPermission() ? QStringLiteral("true") : QStringLiteral("false")));

    if (selection) {
        lookUpSelection(*selection, true);
        return;
    }
    if (triggers().triggerMethod() == TriggerMethod::optionClick) {
        QString text = triggers().consumeOptionPreTriggerTextForFrontmostApp();
        if (text.isEmpty()) {
            text = reader().getCachedSelectedTextForFrontmostApp();
            if (!text.isEmpty()) {
                Log::line(QStringLiteral("AppDelegate: Using cached selection for Alt+Click: '%1'")
                              .arg(Log::redactedSelection(text)));
            }
        }
        if (!text.isEmpty()) {
            lookUpSelection(text, false);
            return;
        }
    }
    reader().getCurrentSelectedText(this, [this](const QString& text) { lookUpSelection(text, false); });
}

void CardLookupRoad::lookUpSelection(const QString& text, bool isCleaned)
{
    Log::line(QStringLiteral("AppDelegate: Selected text: '%1'").arg(Log::redactedSelection(text)));

    if (text.isEmpty()) {
        Log::line(QStringLiteral("AppDelegate: No text selected, showing alert"));
        QMetaObject::invokeMethod(this, &CardLookupRoad::showNoTextSelectedAlert, Qt::QueuedConnection);
        return;
    }
    const QString cleaned = isCleaned ? text : cleanSelection(text);
    if (cleaned.isEmpty()) {
        Log::line(QStringLiteral("AppDelegate: Word is empty after cleanup"));
        return;
    }
    Log::line(QStringLiteral("AppDelegate: Looking up %1: '%2'").arg(kindOf(cleaned), cleaned));
    lookupWordAndShowPopup(cleaned);
}

void CardLookupRoad::showNoTextSelectedAlert()
{
    const TriggerMethod method = triggers().triggerMethod();
    const QString detail = method == TriggerMethod::autoSelect
                               ? QStringLiteral("Select a word or phrase to look it up")
                               : QStringLiteral("Please select a word or phrase first, then %1 to look it up")
                                     .arg(TriggerMethods::displayName(method));
    if (m_noTextSelectedAlert && m_noTextSelectedAlert->isVisible()) {
        // One at a time: another gesture with nothing selected brings the one
        // showing forward instead of stacking a copy over it.
        m_noTextSelectedAlert->setInformativeText(detail);
        m_noTextSelectedAlert->raise();
        m_noTextSelectedAlert->activateWindow();
        return;
    }
    auto* alert = new QMessageBox(QMessageBox::Information, QStringLiteral("Quillomarch"),
                                  QStringLiteral("No Text Selected"), QMessageBox::Ok);
    alert->setObjectName(QStringLiteral("noTextSelectedAlert"));
    // A reader names a window by its title, the app's name here; the message says what happened.
    alert->setAccessibleName(alert->text());
    alert->setInformativeText(detail);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_noTextSelectedAlert = alert;
    alert->open();
}

void CardLookupRoad::lookupWordAndShowPopup(const QString& text)
{
    const QString word = cleanSelection(text);
    if (word.isEmpty()) {
        return;
    }
    const quint64 serial = ++m_lookupSerial;
    QPointer<CardLookupRoad> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, word, serial] {
            if (!self || serial != self->m_lookupSerial) {
                return; // a newer lookup started before this one's turn came
            }
            self->showDefinitionPopup(word, std::nullopt, true);
            self->m_dependencies.dictionary->lookup(word, true, [self, word, serial](Decoded<DictionaryResult> outcome) {
                // Always a turn of its own, even when the answer came at once.
                QMetaObject::invokeMethod(
                    qApp,
                    [self, word, serial, outcome = std::move(outcome)] {
                        if (!self) {
                            return;
                        }
                        if (serial != self->m_lookupSerial) {
                            Log::line(QStringLiteral("AppDelegate: Ignoring the result for '%1': a newer lookup "
                                                     "owns the card")
                                          .arg(word));
                            return;
                        }
                        if (!outcome.ok()) {
                            if (self->m_popupWindow) {
                                self->m_popupWindow->close();
                            }
                            return;
                        }
                        self->showDefinitionPopup(word, outcome.value(), false);
                    },
                    Qt::QueuedConnection);
            });
        },
        Qt::QueuedConnection);
}

void CardLookupRoad::lookupWord(const QString& text)
{
    const QString word = cleanSelection(text);
    if (word.isEmpty()) {
        return;
    }
    QPointer<CardLookupRoad> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, word] {
            if (!self) {
                return;
            }
            Log::line(QStringLiteral("AppDelegate: Looking up %1 from menu: '%2'").arg(kindOf(word), word));
            emit self->wordTabRequested(word);
        },
        Qt::QueuedConnection);
}

void CardLookupRoad::showDefinitionPopup(const QString& word, const std::optional<DictionaryResult>& definition,
                                         bool isLoading)
{
    Log::line(QStringLiteral("AppDelegate: showDefinitionPopup() for '%1' (loading: %2)")
                  .arg(word, isLoading ? QStringLiteral("true") : QStringLiteral("false")));
    // A card with all its rows built takes milliseconds to take apart, time
    // the new card would wait for: the cards it replaces go once a result
    // card has drawn its first frame. The card on screen closes only once the
    // new one is up: had it the focus, the window manager would otherwise
    // hand that to the main window in between, which closes every card.
    const QPointer<KeyablePanel> replaced = m_popupWindow;
    m_popupWindow = nullptr;
    // Opened from one of our own windows (Explore's word cards, the card
    // before it), the result card takes the keyboard; over another
    // application the focus stays with the text the user reads, and a reader
    // is told what the card says. The loading card never takes it: gone a
    // moment later, it would leave a reader the focus on an object no longer
    // there, and then the result's.
    const bool takeKeyboard = !isLoading && QGuiApplication::focusWindow() != nullptr;

    const bool aiUsable = definition.has_value() && m_dependencies.aiConfig->hasValidConfig();
    const int maxCardHeight = aiUsable ? CardPlacement::compactCardHeight : CardPlacement::fullCardHeight;

    CardContent content;
    content.word = word;
    content.result = definition;
    content.isLoading = isLoading;
    QPointer<CardLookupRoad> self(this);
    content.onAddToJournal = [self, word](JournalDraft draft, JournalAddDone done) {
        if (draft.source == SourceTags::ai()) {
            Log::line(QStringLiteral("AppDelegate: 'Add AI insight to Journal' clicked for '%1'").arg(word));
        } else {
            Log::line(QStringLiteral("AppDelegate: 'Add to Journal' clicked for definition: '%1...'")
                          .arg(draft.definition.left(50)));
        }
        draft.word = word;
        if (!self) {
            JournalDraftAdder::tellNotAdded(std::move(done));
            return;
        }
        self->m_journal.addToJournal(draft, std::move(done));
    };

    auto* panel = new KeyablePanel(*m_dependencies.activation);
    // What a screen reader announces when the card's window comes up.
    panel->setWindowTitle(word);
    QPointer<KeyablePanel> weakPanel(panel);
    content.onDismiss = [weakPanel] {
        if (weakPanel) {
            weakPanel->fadeOutAndClose(0.2);
        }
    };

    const QPoint pointer = m_dependencies.pointer();
    QPointer<QScreen> screen = QGuiApplication::screenAt(pointer);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }

    // Known once the view exists; the growth reads them then.
    auto margin = std::make_shared<int>(0);
    // A cached insight arrives while the view is being built, before the
    // panel is placed: then the card starts at its grown height instead.
    auto grownBeforeShown = std::make_shared<bool>(false);
    if (aiUsable) {
        content.onAIInsightLoaded = [weakPanel, screen, margin, grownBeforeShown, pointer] {
            if (!weakPanel) {
                return;
            }
            if (!weakPanel->isVisible()) {
                *grownBeforeShown = true;
                return;
            }
            QScreen* on = screen ? screen.data() : weakPanel->screen();
            const int wanted =
                cardHeightFor(weakPanel->contentView(), CardPlacement::fullCardHeight, *margin);
            QRect target(weakPanel->pos(), QSize(weakPanel->width(), wanted + 2 * *margin));
            if (on) {
                // The grown card stays inside the visible area it was placed
                // in and off the selected word, moving as it grows; one
                // taller than the area scrolls.
                target = CardPlacement::resizedPanel(weakPanel->geometry(), on->availableGeometry(), wanted,
                                                     *margin, pointer);
            }
            weakPanel->resizeTo(target, 0.35);
        };
    }
    const CardView view = m_dependencies.buildCard ? m_dependencies.buildCard(content) : CardView{};
    *margin = view.margin;
    if (screen && view.limitHeight) {
        // Set before the view is measured: on a short screen its definitions
        // give way (they scroll) so the whole card fits, grown or not.
        view.limitHeight(
            CardPlacement::fittingCardHeight(CardPlacement::fullCardHeight, screen->availableGeometry()));
    }
    panel->setTranslucent(view.margin > 0);
    int cardHeight = cardHeightFor(
        view.widget, *grownBeforeShown ? CardPlacement::fullCardHeight : maxCardHeight, view.margin);
    panel->setContentView(view.widget);
    // The card is never shorter than what its content needs at the least,
    // nor taller than the area holds; it is placed for the height it has, in
    // one step, so that its first frame on the screen is already its place.
    if (view.widget) {
        cardHeight = std::max(cardHeight, view.widget->minimumSizeHint().height() - 2 * view.margin);
    }
    QPoint origin(0, 0);
    if (screen) {
        cardHeight = CardPlacement::fittingCardHeight(cardHeight, screen->availableGeometry());
        origin = CardPlacement::panelOrigin(pointer, screen->availableGeometry(), cardHeight, view.margin);
    }
    panel->setGeometry(
        QRect(origin, QSize(CardPlacement::cardWidth + 2 * view.margin, cardHeight + 2 * view.margin)));
    // Rows laid out on screen may want a little more than measured before:
    // the card takes that at once, still inside the area and off the word.
    connect(panel, &KeyablePanel::contentOutgrewWindow, panel, [weakPanel, screen, margin, pointer](int needed) {
        QScreen* on = screen ? screen.data() : weakPanel->screen();
        if (!on) {
            return;
        }
        weakPanel->setGeometry(CardPlacement::resizedPanel(weakPanel->geometry(), on->availableGeometry(),
                                                           needed - 2 * *margin, *margin, pointer));
    });
    m_popupMargin = view.margin;
    m_popupWindow = panel;
    if (!isLoading) {
        connect(panel, &KeyablePanel::firstFrameShown, this, &CardLookupRoad::disposeRetiredCards,
                Qt::SingleShotConnection);
    }
    panel->showFadingIn(takeKeyboard);
    if (!isLoading && !takeKeyboard && view.tellReader) {
        // Once it shows: a notification is heard as it comes into sight.
        view.tellReader();
    }
    retireCard(replaced);
    if (*grownBeforeShown) {
        // Laid out on screen the rows may want a little more than measured
        // before; the placed panel grows to that from where it is.
        QMetaObject::invokeMethod(panel, content.onAIInsightLoaded, Qt::QueuedConnection);
    }
    installClickOutsideMonitor();
}

void CardLookupRoad::installClickOutsideMonitor()
{
    removeClickOutsideMonitor();
    QPointer<CardLookupRoad> self(this);
    QPointer<KeyablePanel> panel(m_popupWindow);
    m_popupClickMonitor = input().addGlobalMonitor(
        InputEventMask::leftMouseDown | InputEventMask::rightMouseDown, [self, panel](const InputEvent&) {
            if (!self) {
                return;
            }
            if (panel && panel->isVisible()) {
                const int inset = self->m_popupMargin;
                const QRect card = panel->frameGeometry().adjusted(inset, inset, -inset, -inset);
                if (card.contains(self->m_dependencies.pointer())) {
                    return;
                }
                panel->fadeOutAndClose(0.2);
            }
            self->removeClickOutsideMonitor();
        });
}

void CardLookupRoad::removeClickOutsideMonitor()
{
    if (m_popupClickMonitor) {
        input().removeMonitor(m_popupClickMonitor);
        m_popupClickMonitor = 0;
    }
}
