#pragma once

#include "utilities/AppGradients.h"

#include <QColor>
#include <QFont>
#include <QWidget>

// One line of text filled with a brand gradient (headings, small labels),
// each colour of it made to read on the palette's window and base.
// The text is drawn as glyph outlines, so data shown here is never markup;
// a text too long for the label, or far longer than any heading, is elided.
// A screen reader reads the whole text, or a heading where it heads a section.
class GradientLabel : public QWidget
{
    Q_OBJECT

public:
    GradientLabel(const QString& text, const QFont& font, const BrandGradient& gradient, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool isHeading() const { return m_heading; }
    void setHeading(bool heading) { m_heading = heading; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    bool m_heading = false;
    // The text as drawn at the width it was elided for.
    QString m_shown;
    int m_shownWidth = -1;
    const BrandGradient& m_gradient;
    // The readable stops for the window and base they were made for: a
    // heading repaints with every frame of a card's animation, its palette
    // seldom changes.
    BrandGradient m_readable;
    QColor m_readableWindow;
    QColor m_readableBase;
};
