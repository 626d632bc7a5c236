#pragma once

#include "views/watch/CaptionWords.h"

#include <QAbstractButton>
#include <QWidget>

class QHBoxLayout;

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
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_word;
    bool m_highlighted = false;
};

// The tab's own subtitle line over the bottom of the video: one button per
// word of the current cue, words worth learning tinted. A click reports the
// word trimmed of punctuation (case kept); a word of only punctuation does nothing.
class SubtitleBar : public QWidget
{
    Q_OBJECT

public:
    explicit SubtitleBar(QWidget* parent = nullptr);

    // Rebuilds the buttons only when the text or the verdicts changed.
    void setLine(const QString& text, const CaptionWords::Learner& learner);
    const QString& text() const { return m_text; }
    QList<SubtitleWordButton*> buttons() const { return m_buttons; }

signals:
    void wordClicked(const QString& word);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row = nullptr;
    QString m_text;
    QList<bool> m_verdicts;
    QList<SubtitleWordButton*> m_buttons;
};
