#pragma once

#include <QWidget>

// The small "phrase" tag beside a headword that holds a blank.
class PhraseBadge : public QWidget
{
    Q_OBJECT

public:
    explicit PhraseBadge(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
