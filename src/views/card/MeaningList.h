#pragma once

#include "models/DictionaryResult.h"
#include "views/card/AddToJournalButton.h"

#include <QList>
#include <QSize>
#include <QWidget>

class QLabel;
class QVBoxLayout;

class AddedDefinitions;

// Every meaning of one result: a part-of-speech heading, then the numbered
// definitions with their examples and (optionally) add buttons. The card, the
// inline view's main section and its extra source sections all draw meanings
// this way; they differ only in row keys and button style.
class MeaningList : public QWidget
{
    Q_OBJECT

public:
    struct Options
    {
        QString sectionKey; // empty for a main result, "wiktionary" or "freedict" for extra sections
        bool addButtons = true;
        AddToJournalButton::Style buttonStyle = AddToJournalButton::Style::card;
        // The first screenful, as the list's width and the height it shows:
        // rows are built at once until they are taller than that, and the
        // others follow in one batch once the list has been drawn, so a long
        // result is on screen as fast as a short one. Invalid: all at once.
        QSize firstScreenful;
        // Each definition's number and texts are one stop of the keyboard,
        // which a reader hears whole (see ReadableBlock).
        bool keyboardReadable = false;
    };

    MeaningList(const DictionaryResult& result, const Options& options, AddedDefinitions* marks,
                QWidget* parent = nullptr);

    // Whether every row has been built.
    bool isComplete() const { return m_next >= m_rows.size(); }
    // Builds every row still to come now.
    void completeRows();

signals:
    // The example is passed as stored (quotes kept); an absent one is empty.
    void addRequested(const QString& key, const QString& definition, const QString& partOfSpeech,
                      const QString& example);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct RowRef
    {
        int meaning;
        int definition;
    };
    void addRow(const RowRef& row);
    void addRowNow(const RowRef& row);
    void addLaterRows();
    // Lays out the widgets up to the window now, while nothing can be drawn.
    void settleLayout();
    QWidget* makeRow(const Meaning& meaning, int index, const Options& options, AddedDefinitions* marks);
    // The list's texts take their width from it; the first row tells how wide.
    void takeWidthFromList(QLabel* label);
    // reading: the row, or the block in it that holds the texts.
    void measureTextWidth(QWidget* row, QWidget* reading, QLabel* text);

    DictionaryResult m_result;
    Options m_options;
    AddedDefinitions* m_marks = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QVBoxLayout* m_block = nullptr;
    int m_blockMeaning = -1;
    QList<RowRef> m_rows;
    qsizetype m_next = 0;
    bool m_laterScheduled = false;
    int m_textWidth = -1; // unknown until the first row is measured
    // What the keyboard stops on in the rows, in reading order.
    QList<QWidget*> m_stops;
};
