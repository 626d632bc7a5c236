#pragma once

#include <QWidget>

// The thin horizontal brand-gradient rule under a definition view's header.
class BrandBar : public QWidget
{
    Q_OBJECT

public:
    explicit BrandBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
