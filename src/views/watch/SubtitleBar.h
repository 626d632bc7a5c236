#pragma once

#include "views/watch/CaptionWords.h"

#include <QAbstractButton>
#include <QWidget>

class QLabel;

// One word of the subtitle bar: the word as the caption writes it, tinted when
// worth learning. Drawn by hand, so "&" in a caption is never a mnemonic.
class SubtitleWordButton : public QAbstractButton
{
    Q_OBJECT

public:
    SubtitleWordButton(const QString& word, bool highlighted, QWidget* parent = nullptr);

    const QString& word() const { return m_word; }
    bool isHighlighted() const { return m_highlighted; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_word;
    bool m_highlighted = false;
};

// The tab's own subtitle line over the bottom of the video: one button per
// word of the current cue, words worth learning tinted. A click reports the
// word trimmed of punctuation (case kept); a word of only punctuation does nothing.
//
// Words keep their size: a line too wide for the bar wraps onto a second row,
// and what does not fit there either is left out, the row ending in "…". A
// single word wider than a row is elided to the row.
class SubtitleBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxRows = 2;

    // Which words a line shows: the first `shown` words, each on its row
    // (0-based), the rows filled in order; `ellipsis` when words were left out.
    struct Rows
    {
        QList<int> rowOf;
        qsizetype shown = 0;
        bool ellipsis = false;
        int rowCount = 0;
    };
    // Breaks words of these widths into rows at most `available` wide, with
    // `spacing` between items; a word wider than a row takes a row of its own.
    static Rows breakIntoRows(const QList<int>& widths, int available, int spacing, int ellipsisWidth);

    // The bottom edge of a caption overlay (this bar, the loading pill) of the
    // given height in an area so tall: 40 above the area's bottom, or just above
    // the player's own controls (fractions of the area's height; both 0: none in
    // sight) where it would cover them.
    static int overlayBottom(int areaHeight, int height, double controlsTop, double controlsBottom);

    explicit SubtitleBar(QWidget* parent = nullptr);

    // Rebuilds the buttons only when the text or the verdicts changed.
    void setLine(const QString& text, const CaptionWords::Learner& learner);
    const QString& text() const { return m_text; }
    QList<SubtitleWordButton*> buttons() const { return m_buttons; }
    // The widest the bar may be, padding included; the line is laid out anew.
    void setMaximumBarWidth(int width);
    // The "…" that ends a line with words left out.
    QLabel* ellipsis() const { return m_ellipsis; }

    QSize sizeHint() const override;

signals:
    void wordClicked(const QString& word);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutWords();

    QString m_text;
    QList<bool> m_verdicts;
    QList<SubtitleWordButton*> m_buttons;
    QLabel* m_ellipsis = nullptr;
    int m_maxBarWidth = QWIDGETSIZE_MAX;
    QSize m_fitted;
};
