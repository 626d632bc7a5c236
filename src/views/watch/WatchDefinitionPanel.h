#pragma once

#include "views/card/InlineDefinitionView.h"

#include <QPointF>
#include <QWidget>

#include <optional>

class QPushButton;

// The definition panel over the video: the inline definition view, 520 wide
// and as tall as its content up to 520, in a rounded frame with a close
// button. Empty parts of the panel take drags (4 points start a drag).
class WatchDefinitionPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 520;
    static constexpr int maxHeight = 520;

    WatchDefinitionPanel(InlineDefinitionView::Callbacks callbacks, bool fullScreen,
                         QWidget* parent = nullptr);

    void setContent(const InlineDefinitionView::Content& content);
    InlineDefinitionView* definitionView() const { return m_view; }
    QPushButton* closeButton() const { return m_close; }
    bool isFullScreenStyle() const { return m_fullScreen; }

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
    std::optional<QPointF> m_pressGlobal;
    bool m_dragging = false;
};
