#pragma once

#include <QColor>
#include <QWidget>

// A plain widget drawn as a rounded rectangle: a fill and a border drawn
// inside its edge. Views put their rows on it for cards, fields and bands.
class RoundedBox : public QWidget
{
    Q_OBJECT

public:
    explicit RoundedBox(QWidget* parent = nullptr);

    void setRadius(qreal radius);
    void setFill(const QColor& fill);
    void setBorder(const QColor& color, qreal width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius = 8;
    QColor m_fill = Qt::transparent;
    QColor m_borderColor = Qt::transparent;
    qreal m_borderWidth = 0;
};
