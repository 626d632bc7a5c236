#pragma once

#include "views/card/CardShadow.h"
#include "views/card/InlineDefinitionView.h"
#include "views/watch/WatchPopupDrag.h"

#include <QPalette>
#include <QPointF>
#include <QWidget>

#include <optional>
#include <vector>

class QPushButton;

// The definition panel over the video: the inline definition view, 520 wide
// and as tall as its content up to 520, in a rounded frame with a close
// button. Empty parts of the panel take drags (4 points start a drag). Over
// full-screen video it is dark with light text whatever the desktop's scheme.
class WatchDefinitionPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 520;
    static constexpr int maxHeight = 520;

    WatchDefinitionPanel(AIConfigStore& aiConfig, const SpeakerFactory& speakers,
                         InlineDefinitionView::Callbacks callbacks, bool fullScreen, QWidget* parent = nullptr);

    void setContent(const InlineDefinitionView::Content& content);
    InlineDefinitionView* definitionView() const { return m_view; }
    QPushButton* closeButton() const { return m_close; }
    bool isFullScreenStyle() const { return m_fullScreen; }

    // The panel's fill over full-screen video, and the palette its content draws with there.
    static QColor fullScreenFill();
    static QPalette fullScreenPalette(const QPalette& base);
    static std::vector<CardShadow::Layer> shadowLayers(bool fullScreen);

signals:
    void closeRequested();
    // The inline view's height, capped at maxHeight.
    void contentHeightChanged(int height);
    void dragMoved(QPointF translation);
    void dragFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void placeCloseButton();

    bool m_fullScreen = false;
    InlineDefinitionView* m_view = nullptr;
    QPushButton* m_close = nullptr;
    WatchPopupDrag m_drag{4};
};
