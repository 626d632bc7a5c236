#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <optional>

// An indeterminate progress indicator: a turning arc. It turns only while shown.
class ActivitySpinner : public QWidget
{
    Q_OBJECT

public:
    explicit ActivitySpinner(int diameter, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }
    // Over a picture the secondary text colour does not show; cards turn it white.
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    int m_angle = 0;
    std::optional<QColor> m_color;
    QTimer m_timer;
};
