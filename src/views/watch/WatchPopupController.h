#pragma once

#include "models/AIWordInsight.h"
#include "models/DictionaryResult.h"
#include "utilities/Decoded.h"
#include "utilities/NewestOnlyQueue.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTimer>

#include <optional>

class AIInsightRoad;
class WordLookup;

// The video tab's word popup: the manual definition panel, the automatic word
// card, the card expanded with the panel beside it, and the lookup and AI
// insight that fill them. It holds the state and runs the transitions; the
// tab's views draw it. Main thread only.
//
// However fast words come (a page can send thousands a second), one lookup
// runs at a time and only the newest word waits for it; the AI insight is
// asked for the word the panel shows once it has stayed there for the settle
// delay, so words that flashed by cost the user's key nothing.
//
// Late answers are matched to what asked: each lookup and AI request carries
// the popup's generation, and an answer for an earlier popup is dropped, so an
// insight never shows under another word.
class WatchPopupController : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        // The dictionary; none: the popup shows its word, loading. It must outlive the controller.
        WordLookup* lookup = nullptr;
        // The AI insight of the panel's word; none: the panel shows no insight.
        // It must outlive the controller.
        AIInsightRoad* aiInsights = nullptr;
    };

    struct State
    {
        std::optional<QString> word; // none: no popup
        QPointF anchor{0.5, 0.5};    // fractions of the video area
        std::optional<DictionaryResult> result;
        bool loading = false;
        std::optional<QString> error;
        std::optional<AIWordInsight> aiInsight;
        bool aiLoading = false;
        std::optional<QString> aiError;
        int contentHeight = 0;
        QPointF dragOffset;
        QPointF dragBase;
        bool isAutoCaptionPopup = false;
        bool isAutoPopupHovered = false;
        QPointF autoDragOffset;
        bool showManualDefinitionOverAuto = false;

        bool isOpen() const { return word.has_value(); }
        bool showsCard() const { return isOpen() && isAutoCaptionPopup; }
        bool showsPanel() const { return isOpen() && (!isAutoCaptionPopup || showManualDefinitionOverAuto); }
        // The result's headword, else the popup word.
        QString displayWord() const;
    };

    // What an update touched, so the views redo only that.
    enum Change
    {
        content = 0x1,
        layout = 0x2
    };

    static constexpr int defaultDismissDelayMs = 5000;
    // What the tab uses: long enough that words passing by ask nothing.
    static constexpr int tabAISettleDelayMs = 400;

    explicit WatchPopupController(Services services, QObject* parent = nullptr);

    const State& state() const { return m_state; }

    // What the automatic cards depend on; the tab keeps them current.
    void setWindowFullScreen(bool fullScreen);
    void setAutoPopupsEnabled(bool enabled);
    bool isWindowFullScreen() const { return m_fullScreen; }
    bool autoPopupsEnabled() const { return m_autoPopupsEnabled; }
    void setDismissDelayMs(int ms) { m_dismissTimer.setInterval(ms); }
    // 0 (the default) asks for the insight as soon as the lookup ends.
    void setAISettleDelayMs(int ms) { m_aiSettleTimer.setInterval(ms); }
    bool isDismissTimerActive() const { return m_dismissTimer.isActive(); }

    // Opens the panel (or, automatic, the card) for the word and looks it up.
    void lookupWordInPopup(const QString& word, QPointF anchor, bool isAutomatic);
    void fetchAIInsight(const QString& word);
    void aiConfigChanged(bool valid);

    void scheduleAutoPopupDismiss();
    void cancelAutoPopupDismissTimer();
    void dismissAutoCaptionPopupOnly();
    // The card's close button.
    void closeAutoCard();
    void setAutoPopupHovered(bool hovered);
    void expandManualDefinitionOverAuto();
    // The panel's close button: collapses back to the card or closes the panel.
    void closeManualDefinitionPopup();
    // A click in the video area outside the popup; true when it closed one.
    bool closeForVideoAreaClick();
    // Leaving the player: everything closed and cleared, no animation.
    void closeAll();

    void setContentHeight(int height);
    void setPanelDragOffset(QPointF offset);
    void endPanelDrag();
    void setAutoDragOffset(QPointF offset);
    void resetAutoDragOffset();

    // --- Where the card and the panel sit --------------------------------
    // In a video area (the layer) of the given size, with the card's stored
    // resting centre (fractions of the area, negative: the default place; see
    // WatchAutoPopupsStore). Placed by WatchPopupGeometry; the drags included.
    struct Placement
    {
        QSizeF cardSize;
        QPointF cardCentre;
        // Set while the state shows the panel, at the height it is placed for.
        std::optional<QRectF> panel;

        QRectF cardRect() const;
    };
    Placement placement(QSizeF layer, QPointF storedCardCentre) const;
    // Drags by the pointer's travel since the press.
    void dragAutoCard(QPointF translation, QSizeF layer, QPointF storedCardCentre);
    void dragPanel(QPointF translation, QSizeF layer, QPointF storedCardCentre);
    // Where the card rests after its drag, as fractions to store; nothing when
    // the area is too small to say.
    std::optional<QPointF> storedCardCentreAfterDrag(QSizeF layer, QPointF storedCardCentre) const;

signals:
    void changed(int changes);
    // The video should pause once (expanding the card, a click beside the popup).
    void pauseRequested();

private:
    struct LookupJob
    {
        QString word;
        bool isAutomatic = false;
        quint64 generation = 0;
    };

    void runLookup(const LookupJob& job);
    void lookupEnded(const LookupJob& job, Decoded<DictionaryResult> result);
    void aiSettled();
    void closeLayer();
    void clearLookupAndAI();
    void finishLookup(quint64 generation, const QString& word, bool isAutomatic,
                      Decoded<DictionaryResult> result);
    void expire();
    // The panel's centre before its own drag.
    QPointF panelPlace(QSizeF layer, QPointF cardCentre, QSizeF cardSize, double panelHeight) const;
    // The card's centre before its drag: where it rests.
    static QPointF cardBase(QSizeF layer, QSizeF cardSize, QPointF storedCardCentre);

    Services m_services;
    State m_state;
    bool m_fullScreen = false;
    bool m_autoPopupsEnabled = true;
    quint64 m_generation = 0;
    quint64 m_aiRun = 0;
    QTimer m_dismissTimer;
    NewestOnlyQueue<LookupJob> m_lookups;
    QTimer m_aiSettleTimer;
    QString m_aiSettleWord;
    quint64 m_aiSettleGeneration = 0;
};
