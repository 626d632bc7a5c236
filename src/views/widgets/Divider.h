#pragma once

#include <QWidget>

// A one-pixel separator line across its parent, in the text colour faded to
// the desktop's usual separator strength, times the given opacity.
class Divider : public QWidget
{
    Q_OBJECT

public:
    explicit Divider(qreal opacity = 1.0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_opacity;
};
