#pragma once

#include "views/widgets/ReadableBlock.h"

#include <QString>

class CountBadge;
class QLabel;

// A count badge with the words that follow it on screen ("in journal",
// "entries"): to a screen reader one label that says the number and its
// words once, the words in the number's grammatical number ("1 entry",
// "2 entries"), while the words drawn stay as they are for any count. The
// badge and the caption are its insides, never told on their own. No stop
// of the keyboard unless its view makes it one (a focus policy), then read
// as the block of text it is.
class CountLine : public ReadableBlock
{
    Q_OBJECT

public:
    // one and many: what a reader hears after the number, for a count of one
    // and for any other. The caption is the text drawn after the badge.
    CountLine(const QString& one, const QString& many, QLabel* caption, int spacing, QWidget* parent = nullptr);

    CountBadge* badge() const { return m_badge; }
    QLabel* caption() const { return m_caption; }
    void setCount(qlonglong count);

private:
    CountBadge* m_badge = nullptr;
    QLabel* m_caption = nullptr;
    QString m_one;
    QString m_many;
};
