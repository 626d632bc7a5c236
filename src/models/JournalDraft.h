#pragma once

#include <QString>

// A journal entry as a save asks for it, before it gets its id and date. It
// travels whole from the button to the store: the view fills what it shows
// (the definition, part of speech and example; the notes of an AI insight;
// the source of an extra dictionary's section), the host adds the word and
// the source tag it stands for. Missing values are empty text.
struct JournalDraft
{
    QString word;
    QString source;
    // The definition, or an AI insight's explanation.
    QString definition;
    QString partOfSpeech;
    QString example;
    QString notes;
};
