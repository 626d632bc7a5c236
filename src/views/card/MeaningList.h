#pragma once

#include "models/DictionaryResult.h"
#include "views/card/AddToJournalButton.h"

#include <QWidget>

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
    };

    MeaningList(const DictionaryResult& result, const Options& options, AddedDefinitions* marks,
                QWidget* parent = nullptr);

signals:
    // The example is passed as stored (quotes kept); an absent one is empty.
    void addRequested(const QString& key, const QString& definition, const QString& partOfSpeech,
                      const QString& example);

private:
    QWidget* makeRow(const Meaning& meaning, int index, const Options& options, AddedDefinitions* marks);
};
