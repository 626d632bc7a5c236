#include "views/watch/WatchPopupViews.h"

#include "services/watch/WatchAutoPopupsStore.h"
#include "views/watch/WatchAutoWordCard.h"
#include "views/watch/WatchDefinitionPanel.h"
#include "views/watch/WatchPopupController.h"
#include "views/watch/WatchTransitions.h"

#include <QPointer>
#include <QWidget>

namespace {
// The card comes in on a soft spring (about 0.58 s) and leaves over 0.52 s;
// the panel closes over 0.18 s, or 0.2 s back into its card.
constexpr int cardEnterMs = 450;
constexpr int cardLeaveMs = 520;
constexpr int panelEnterMs = 250;
constexpr int panelLeaveMs = 200;
constexpr int manualLeaveMs = 180;
} // namespace

WatchPopupViews::WatchPopupViews(WatchPopupController& popup, WatchAutoPopupsStore& autoPopups,
                                 AIConfigStore& aiConfig, Lemmatizer& displayLemmatizer,
                                 const SpeakerFactory& speakers, const MainWindowCallbacks& host, QWidget* area,
                                 QObject* parent)
    : QObject(parent), m_popup(popup), m_autoPopups(autoPopups), m_aiConfig(aiConfig), m_speakers(speakers),
      m_host(host),
      m_area(area)
{
    connect(&m_popup, &WatchPopupController::changed, this, &WatchPopupViews::redraw);
    connect(&m_autoPopups, &WatchAutoPopupsStore::storedCardCentreChanged, this, &WatchPopupViews::layout);

    m_card = new WatchAutoWordCard(displayLemmatizer, m_area);
    m_card->hide();
    connect(m_card, &WatchAutoWordCard::closeRequested, &m_popup, &WatchPopupController::closeAutoCard);
    connect(m_card, &WatchAutoWordCard::expandRequested, &m_popup,
            &WatchPopupController::expandManualDefinitionOverAuto);
    connect(m_card, &WatchAutoWordCard::hoveredChanged, &m_popup, &WatchPopupController::setAutoPopupHovered);
    connect(m_card, &WatchAutoWordCard::dragMoved, this, [this](QPointF translation) {
        m_popup.dragAutoCard(translation, m_area->size(), m_autoPopups.storedCardCentre());
    });
    connect(m_card, &WatchAutoWordCard::dragFinished, this, [this] {
        if (!m_popup.state().isAutoCaptionPopup)
            return;
        if (const auto fractions =
                m_popup.storedCardCentreAfterDrag(m_area->size(), m_autoPopups.storedCardCentre()))
            m_autoPopups.setStoredCardCentre(*fractions);
        m_popup.resetAutoDragOffset();
    });
}

InlineDefinitionView::Callbacks WatchPopupViews::panelCallbacks() const
{
    // The panel's add buttons report without the word: the display word is added.
    QPointer<WatchPopupController> popup(&m_popup);
    const MainWindowCallbacks host = m_host;
    // Each hands the draft on with the popup's word; without the popup or the hook the save fails.
    auto forward = [popup](const std::function<void(const JournalDraft&, JournalAddDone)>& hook) {
        return [popup, hook](JournalDraft draft, JournalAddDone done) {
            if (!popup || !hook) {
                if (done)
                    done(JournalAddNews{JournalAddResult::notAdded, {}});
                return;
            }
            draft.word = popup->state().displayWord();
            hook(draft, std::move(done));
        };
    };
    InlineDefinitionView::Callbacks callbacks =
        InlineDefinitionView::Callbacks::savingThrough(forward(host.onAddToJournal));
    callbacks.onRetryAI = [popup] {
        if (popup)
            popup->fetchAIInsight(popup->state().displayWord());
    };
    return callbacks;
}

void WatchPopupViews::ensurePanel()
{
    if (m_panel)
        return;
    m_panel = new WatchDefinitionPanel(m_aiConfig, m_speakers, panelCallbacks(), m_popup.isWindowFullScreen(), m_area);
    connect(m_panel, &WatchDefinitionPanel::closeRequested, &m_popup,
            &WatchPopupController::closeManualDefinitionPopup);
    connect(m_panel, &WatchDefinitionPanel::contentHeightChanged, &m_popup,
            &WatchPopupController::setContentHeight);
    connect(m_panel, &WatchDefinitionPanel::dragMoved, this, [this](QPointF translation) {
        m_popup.dragPanel(translation, m_area->size(), m_autoPopups.storedCardCentre());
    });
    connect(m_panel, &WatchDefinitionPanel::dragFinished, &m_popup, &WatchPopupController::endPanelDrag);
}

void WatchPopupViews::dropPanel()
{
    delete m_panel;
    m_panel = nullptr;
}

void WatchPopupViews::redraw(int changes)
{
    const auto& state = m_popup.state();
    // A card for another word is a new card: the old one fades out as the new one comes in.
    const bool cardLeaves = m_card->isVisible() && (!state.showsCard() || m_cardWord != state.word);
    if (cardLeaves) {
        WatchTransitions::leave(m_card, cardLeaveMs);
        m_card->hide();
    }
    if (!state.showsPanel() && m_panel) {
        WatchTransitions::leave(m_panel, m_cardWord && state.isOpen() ? panelLeaveMs : manualLeaveMs);
        dropPanel();
    }
    if (state.showsPanel() && !m_panel) {
        ensurePanel();
        changes |= WatchPopupController::content;
    }
    if (changes & WatchPopupController::content)
        updateContent();
    layout();
}

void WatchPopupViews::updateContent()
{
    const auto& state = m_popup.state();
    if (state.showsCard())
        m_card->setInputs({*state.word, state.result, state.loading, state.error},
                          m_popup.placement(m_area->size(), m_autoPopups.storedCardCentre()).cardSize);
    if (m_panel && state.showsPanel()) {
        InlineDefinitionView::Content content;
        content.word = state.displayWord();
        content.result = state.result;
        content.isLoading = state.loading;
        content.errorMessage = state.error;
        content.aiInsight = state.aiInsight;
        content.aiLoading = state.aiLoading;
        content.aiError = state.aiError;
        m_panel->setContent(content);
    }
}

void WatchPopupViews::layout()
{
    const auto& state = m_popup.state();
    const WatchPopupController::Placement place =
        m_popup.placement(m_area->size(), m_autoPopups.storedCardCentre());
    // The panel's place first: where no placement keeps it clear of the card,
    // it lies over the card, and the card's text would show through its tint.
    const std::optional<QRectF> panelRect = m_panel ? place.panel : std::nullopt;

    if (state.showsCard()) {
        if (m_card->size() != place.cardSize.toSize())
            m_card->setInputs({*state.word, state.result, state.loading, state.error}, place.cardSize);
        const QRectF cardRect = place.cardRect();
        m_card->move(cardRect.topLeft().toPoint());
        const bool returning = m_cardCovered && m_cardWord == state.word;
        m_cardCovered = panelRect && panelRect->intersects(cardRect);
        if (m_cardCovered) {
            m_card->hide();
        } else {
            m_card->raise();
            if (m_card->isHidden()) {
                m_card->show();
                // A card uncovered by its panel was there all along: it does not come in again.
                if (!returning)
                    WatchTransitions::enter(m_card, cardEnterMs, QPoint(24, 36));
            }
        }
        m_cardWord = state.word;
    } else {
        m_card->hide();
        m_cardWord.reset();
        m_cardCovered = false;
    }
    if (panelRect) {
        m_panel->move(panelRect->topLeft().toPoint());
        m_panel->raise();
        if (m_panel->isHidden()) {
            m_panel->show();
            WatchTransitions::enter(m_panel, panelEnterMs,
                                    state.isAutoCaptionPopup ? QPoint(0, 16) : QPoint());
        }
    }
}
