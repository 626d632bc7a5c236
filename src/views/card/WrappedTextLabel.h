#pragma once

#include <QLabel>

#include <array>

class QTextDocument;

// A word-wrapped plain-text label that remembers its height for the last few
// widths. A label's height for a width is a full text layout (a selectable
// one lays out a whole text document), and the layouts above it ask for the
// same widths many times over in one pass; a long definition list would pay
// that for every row.
class WrappedTextLabel : public QLabel
{
public:
    explicit WrappedTextLabel(QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

    // For a label whose width always comes from its layout (a column of a
    // list of fixed width): the width QLabel would choose for itself is
    // found by laying the whole text out at several trial widths, which
    // costs more than all else the label does before it is first drawn, and
    // such a layout only needs to know how narrow the label can get. The
    // hints are then the widest word and one line.
    void setWidthFromLayout(bool fromLayout);
    // With its width from the layout: the width that layout is known to give
    // it, taken as the hint's width. A layout's size hint measures each text
    // at its hint's width; at the widest word that is a tall layout of one
    // word a line, thrown away, and at the given width it is the height
    // measured for the real placement anyway. Zero: the widest word.
    void setExpectedWidth(int width);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int measuredHeight(int width) const;
    // Has QLabel lay the text of its untouched document out at that width,
    // once; false where that cannot be done and nothing was laid out.
    bool layOutOnceAt(int width, const QTextDocument& document) const;
    // No margin or indent: the text's document is as wide as the label.
    bool textAcrossWholeLabel() const;

    struct Entry
    {
        int width = -1;
        int height = 0;
    };
    mutable std::array<Entry, 4> m_heights;
    mutable std::size_t m_nextEntry = 0;
    mutable QString m_measuredText;
    // The text QLabel put in its document while this label measured it.
    mutable QString m_documentText;
    bool m_widthFromLayout = false;
    int m_expectedWidth = 0;
    mutable QSize m_narrowest;
    mutable QString m_narrowestText;
};
