#include "views/watch/WatchPopupController.h"

#include "services/ai/AIInsightRoad.h"
#include "services/ai/AIInsightService.h"
#include "services/dictionary/WordLookup.h"
#include "views/watch/WatchPopupGeometry.h"

#include <QPointer>

QString WatchPopupController::State::displayWord() const
{
    if (result)
        return result->word;
    return word.value_or(QString());
}

WatchPopupController::WatchPopupController(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    m_dismissTimer.setSingleShot(true);
    // A coarse timer may fire 5 % early: the card stays its full 5 seconds.
    m_dismissTimer.setTimerType(Qt::PreciseTimer);
    m_dismissTimer.setInterval(defaultDismissDelayMs);
    connect(&m_dismissTimer, &QTimer::timeout, this, &WatchPopupController::expire);
    m_aiSettleTimer.setSingleShot(true);
    m_aiSettleTimer.setInterval(0);
    connect(&m_aiSettleTimer, &QTimer::timeout, this, &WatchPopupController::aiSettled);
}

void WatchPopupController::setWindowFullScreen(bool fullScreen)
{
    m_fullScreen = fullScreen;
}

void WatchPopupController::setAutoPopupsEnabled(bool enabled)
{
    m_autoPopupsEnabled = enabled;
}

void WatchPopupController::lookupWordInPopup(const QString& word, QPointF anchor, bool isAutomatic)
{
    const QString cleaned = word.trimmed().toLower();
    if (cleaned.isEmpty())
        return;
    if (isAutomatic) {
        if (!m_fullScreen || !m_autoPopupsEnabled)
            return;
        if (m_state.word == cleaned && m_state.result && !m_state.loading) {
            scheduleAutoPopupDismiss();
            return;
        }
        if (m_state.word == cleaned && m_state.loading)
            return;
    }
    cancelAutoPopupDismissTimer();
    m_state.isAutoCaptionPopup = isAutomatic;
    // The hover belonged to the card this popup replaces.
    m_state.isAutoPopupHovered = false;
    if (isAutomatic) {
        m_state.showManualDefinitionOverAuto = false;
        m_state.autoDragOffset = QPointF();
    }
    m_state.anchor = anchor;
    m_state.contentHeight = 0;
    m_state.dragOffset = QPointF();
    m_state.dragBase = QPointF();
    m_state.word = cleaned;
    m_state.result.reset();
    m_state.loading = true;
    m_state.error.reset();
    m_state.aiInsight.reset();
    m_state.aiLoading = false;
    m_state.aiError.reset();
    const quint64 generation = ++m_generation;
    ++m_aiRun;
    m_aiSettleTimer.stop();
    emit changed(content | layout);

    if (!m_services.lookup)
        return;
    if (const std::optional<LookupJob> job = m_lookups.request({cleaned, isAutomatic, generation}))
        runLookup(*job);
}

void WatchPopupController::runLookup(const LookupJob& job)
{
    QPointer<WatchPopupController> self(this);
    m_services.lookup->lookup(job.word, !job.isAutomatic, [self, job](Decoded<DictionaryResult> result) {
        if (self)
            self->lookupEnded(job, std::move(result));
    });
}

void WatchPopupController::lookupEnded(const LookupJob& job, Decoded<DictionaryResult> result)
{
    finishLookup(job.generation, job.word, job.isAutomatic, std::move(result));
    // The word that waited is started only while its popup is still the one on screen.
    while (const std::optional<LookupJob> next = m_lookups.finished()) {
        if (next->generation == m_generation) {
            runLookup(*next);
            return;
        }
    }
}

void WatchPopupController::finishLookup(quint64 generation, const QString& word, bool isAutomatic,
                                        Decoded<DictionaryResult> result)
{
    // Closed, or another word took its place.
    if (generation != m_generation || m_state.word != word)
        return;
    m_state.loading = false;
    if (!result) {
        m_state.error = result.error().message;
        emit changed(content);
        if (isAutomatic)
            scheduleAutoPopupDismiss();
        return;
    }
    m_state.result = std::move(result).value();
    emit changed(content);
    if (isAutomatic) {
        scheduleAutoPopupDismiss();
    } else if (m_aiSettleTimer.interval() <= 0) {
        fetchAIInsight(word);
    } else {
        m_aiSettleWord = word;
        m_aiSettleGeneration = generation;
        m_aiSettleTimer.start();
    }
}

void WatchPopupController::aiSettled()
{
    if (m_aiSettleGeneration == m_generation && m_state.word == m_aiSettleWord && m_state.result)
        fetchAIInsight(m_aiSettleWord);
}

void WatchPopupController::fetchAIInsight(const QString& word)
{
    AIInsightRoad* road = m_services.aiInsights;
    if (!road || !road->isConfigured())
        return;
    const quint64 run = ++m_aiRun;
    const quint64 generation = m_generation;
    AIInsightRoad::Request request;
    request.word = word;
    request.existingDefinitions =
        m_state.result ? AIInsightService::existingDefinitions(*m_state.result) : QStringList();
    // The panel asks the provider afresh for every word it shows.
    request.readCache = false;
    request.blankKeyIsNone = true;
    AIInsightRoad::Listener listener;
    // An answer for an earlier popup is still cached under its word, never shown.
    listener.isCurrent = [this, run, generation] { return run == m_aiRun && generation == m_generation; };
    listener.onRequest = [this] {
        m_state.aiLoading = true;
        m_state.aiError.reset();
        emit changed(content);
    };
    listener.onFinished = [this](const AIResult<AIWordInsight>& insight) {
        m_state.aiLoading = false;
        if (insight)
            m_state.aiInsight = insight.value();
        else
            m_state.aiError = insight.error().errorDescription();
        emit changed(content);
    };
    road->run(request, this, std::move(listener));
}

void WatchPopupController::aiConfigChanged(bool valid)
{
    if (valid) {
        if (m_state.result && !m_state.result->word.isEmpty())
            fetchAIInsight(m_state.result->word);
        return;
    }
    ++m_aiRun;
    m_state.aiInsight.reset();
    m_state.aiLoading = false;
    m_state.aiError.reset();
    emit changed(content);
}

void WatchPopupController::scheduleAutoPopupDismiss()
{
    cancelAutoPopupDismissTimer();
    if (m_state.isAutoPopupHovered || m_state.showManualDefinitionOverAuto)
        return;
    m_dismissTimer.start();
}

void WatchPopupController::cancelAutoPopupDismissTimer()
{
    m_dismissTimer.stop();
}

void WatchPopupController::expire()
{
    if (!m_state.isAutoCaptionPopup || m_state.isAutoPopupHovered)
        return;
    closeLayer();
    m_state.isAutoCaptionPopup = false;
    m_state.isAutoPopupHovered = false;
    m_state.showManualDefinitionOverAuto = false;
    m_state.autoDragOffset = QPointF();
    clearLookupAndAI();
    emit changed(content | layout);
}

void WatchPopupController::closeLayer()
{
    m_state.word.reset();
    m_state.contentHeight = 0;
    m_state.dragOffset = QPointF();
    m_state.dragBase = QPointF();
    // Answers still on their way belong to the closed popup.
    ++m_generation;
    ++m_aiRun;
}

void WatchPopupController::clearLookupAndAI()
{
    m_state.result.reset();
    m_state.loading = false;
    m_state.error.reset();
    m_state.aiInsight.reset();
    m_state.aiLoading = false;
    m_state.aiError.reset();
}

void WatchPopupController::dismissAutoCaptionPopupOnly()
{
    if (!m_state.isAutoCaptionPopup)
        return;
    cancelAutoPopupDismissTimer();
    m_state.isAutoPopupHovered = false;
    m_state.autoDragOffset = QPointF();
    closeLayer();
    m_state.isAutoCaptionPopup = false;
    m_state.showManualDefinitionOverAuto = false;
    clearLookupAndAI();
    emit changed(content | layout);
}

void WatchPopupController::closeAutoCard()
{
    cancelAutoPopupDismissTimer();
    m_state.showManualDefinitionOverAuto = false;
    closeLayer();
    m_state.isAutoCaptionPopup = false;
    m_state.isAutoPopupHovered = false;
    m_state.autoDragOffset = QPointF();
    emit changed(layout);
}

void WatchPopupController::setAutoPopupHovered(bool hovered)
{
    if (!m_state.isAutoCaptionPopup || m_state.isAutoPopupHovered == hovered)
        return;
    m_state.isAutoPopupHovered = hovered;
    if (hovered)
        cancelAutoPopupDismissTimer();
    else if (!m_state.showManualDefinitionOverAuto)
        scheduleAutoPopupDismiss();
}

void WatchPopupController::expandManualDefinitionOverAuto()
{
    if (!m_state.isAutoCaptionPopup || !m_state.word || m_state.showManualDefinitionOverAuto)
        return;
    cancelAutoPopupDismissTimer();
    emit pauseRequested();
    m_state.contentHeight = 0;
    m_state.dragOffset = QPointF();
    m_state.dragBase = QPointF();
    m_state.showManualDefinitionOverAuto = true;
    emit changed(content | layout);
    if (m_state.result && !m_state.result->word.isEmpty() && !m_state.aiInsight && !m_state.aiLoading)
        fetchAIInsight(m_state.result->word);
}

void WatchPopupController::closeManualDefinitionPopup()
{
    if (m_state.isAutoCaptionPopup && m_state.showManualDefinitionOverAuto) {
        m_state.showManualDefinitionOverAuto = false;
        m_state.contentHeight = 0;
        m_state.dragOffset = QPointF();
        m_state.dragBase = QPointF();
        emit changed(layout);
        scheduleAutoPopupDismiss();
        return;
    }
    cancelAutoPopupDismissTimer();
    m_state.showManualDefinitionOverAuto = false;
    m_state.isAutoCaptionPopup = false;
    m_state.autoDragOffset = QPointF();
    closeLayer();
    emit changed(layout);
}

bool WatchPopupController::closeForVideoAreaClick()
{
    if (!m_state.word)
        return false;
    cancelAutoPopupDismissTimer();
    const bool wasAutomatic = m_state.isAutoCaptionPopup;
    closeLayer();
    if (wasAutomatic) {
        m_state.isAutoCaptionPopup = false;
        m_state.isAutoPopupHovered = false;
        m_state.showManualDefinitionOverAuto = false;
    }
    emit changed(layout);
    emit pauseRequested();
    return true;
}

void WatchPopupController::closeAll()
{
    cancelAutoPopupDismissTimer();
    m_state.isAutoCaptionPopup = false;
    m_state.isAutoPopupHovered = false;
    m_state.showManualDefinitionOverAuto = false;
    m_state.autoDragOffset = QPointF();
    m_state.word.reset();
    m_state.contentHeight = 0;
    m_state.dragOffset = QPointF();
    m_state.dragBase = QPointF();
    clearLookupAndAI();
    ++m_generation;
    ++m_aiRun;
    emit changed(content | layout);
}

void WatchPopupController::setContentHeight(int height)
{
    // A card alone has no panel to place.
    if (height <= 0 || (m_state.isAutoCaptionPopup && !m_state.showManualDefinitionOverAuto) ||
        height == m_state.contentHeight)
        return;
    m_state.contentHeight = height;
    emit changed(layout);
}

void WatchPopupController::setPanelDragOffset(QPointF offset)
{
    m_state.dragOffset = offset;
    emit changed(layout);
}

void WatchPopupController::endPanelDrag()
{
    m_state.dragBase = m_state.dragOffset;
}

void WatchPopupController::setAutoDragOffset(QPointF offset)
{
    if (!m_state.isAutoCaptionPopup || m_state.showManualDefinitionOverAuto)
        return;
    m_state.autoDragOffset = offset;
    emit changed(layout);
}

void WatchPopupController::resetAutoDragOffset()
{
    m_state.autoDragOffset = QPointF();
    emit changed(layout);
}

// --- Placement ---------------------------------------------------------------

namespace G = WatchPopupGeometry;

QRectF WatchPopupController::Placement::cardRect() const
{
    return {cardCentre - QPointF(cardSize.width() / 2, cardSize.height() / 2), cardSize};
}

QPointF WatchPopupController::cardBase(QSizeF layer, QSizeF cardSize, QPointF storedCardCentre)
{
    return G::resolvedAutoCardBaseCentre(layer, cardSize, storedCardCentre.x(), storedCardCentre.y());
}

QPointF WatchPopupController::panelPlace(QSizeF layer, QPointF cardCentre, QSizeF cardSize,
                                         double panelHeight) const
{
    if (m_state.isAutoCaptionPopup && m_state.showManualDefinitionOverAuto)
        return G::panelBesideCard(cardCentre, cardSize, layer, panelHeight);
    return G::panelFromWord(m_state.anchor, layer, panelHeight);
}

WatchPopupController::Placement WatchPopupController::placement(QSizeF layer, QPointF storedCardCentre) const
{
    Placement placement;
    placement.cardSize = G::autoCardSize(layer.width());
    placement.cardCentre =
        G::clampCentre(cardBase(layer, placement.cardSize, storedCardCentre) + m_state.autoDragOffset,
                       placement.cardSize, layer);
    if (m_state.showsPanel()) {
        // Placed for the height the view reports: capped, so a long entry keeps its close button on screen.
        const double height = G::panelHeight(m_state.contentHeight);
        const QSizeF size(G::panelWidth, height);
        const QPointF centre = G::clampCentre(
            panelPlace(layer, placement.cardCentre, placement.cardSize, height) + m_state.dragOffset, size,
            layer);
        placement.panel = QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
    }
    return placement;
}

void WatchPopupController::dragAutoCard(QPointF translation, QSizeF layer, QPointF storedCardCentre)
{
    const QSizeF size = G::autoCardSize(layer.width());
    setAutoDragOffset(
        G::autoCardDragOffset(cardBase(layer, size, storedCardCentre), translation, size, layer));
}

void WatchPopupController::dragPanel(QPointF translation, QSizeF layer, QPointF storedCardCentre)
{
    const double height = G::panelHeight(m_state.contentHeight);
    const QSizeF cardSize = G::autoCardSize(layer.width());
    const QPointF card =
        G::clampCentre(cardBase(layer, cardSize, storedCardCentre) + m_state.autoDragOffset, cardSize, layer);
    setPanelDragOffset(G::panelDragOffset(panelPlace(layer, card, cardSize, height), m_state.dragBase,
                                          translation, layer, height));
}

std::optional<QPointF> WatchPopupController::storedCardCentreAfterDrag(QSizeF layer,
                                                                       QPointF storedCardCentre) const
{
    const QSizeF size = G::autoCardSize(layer.width());
    return G::storedFractionsAfterDrag(cardBase(layer, size, storedCardCentre), m_state.autoDragOffset, size,
                                       layer);
}
