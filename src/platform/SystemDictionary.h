#pragma once

#include <QList>
#include <QString>

#include <optional>

// The dictionaries installed on the system, through the four operations the
// dictionary source needs. A definition comes back as one plain text of the
// form "headword | pronunciation | body", the body running parts of speech,
// numbered senses and "definition: example" pairs together in one paragraph.
class SystemDictionary
{
public:
    struct Dictionary
    {
        QString id; // opaque to callers; empty means no dictionary
        bool isNull() const { return id.isEmpty(); }
    };

    struct TermRange
    {
        qsizetype location = -1; // -1: no term at the offset
        qsizetype length = 0;
    };

    virtual ~SystemDictionary() = default;

    // The active dictionaries in the system's order, or nothing when the list
    // cannot be had.
    virtual std::optional<QList<Dictionary>> activeDictionaries() = 0;
    virtual QString name(const Dictionary& dictionary) = 0;
    // The dictionary term found in text at offset (UTF-16 positions).
    virtual TermRange termRange(const Dictionary& dictionary, const QString& text, qsizetype offset) = 0;
    virtual std::optional<QString> textDefinition(const Dictionary& dictionary, const QString& text,
                                                  TermRange range) = 0;
};
