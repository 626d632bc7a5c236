#pragma once

#include <QHash>
#include <QString>

// The identity of a main-window tab. Word tabs carry the word exactly as the
// tab stores it, so two spellings that differ only in case are different ids.
class TabID
{
public:
    // Declaration order is the order the hash mixes in.
    enum class Kind { main, word, journal, watch, preferences };

    static TabID main() { return TabID(Kind::main); }
    static TabID word(const QString& word) { return TabID(Kind::word, word); }
    static TabID journal() { return TabID(Kind::journal); }
    static TabID watch() { return TabID(Kind::watch); }
    static TabID preferences() { return TabID(Kind::preferences); }

    Kind kind() const { return m_kind; }
    bool isWord() const { return m_kind == Kind::word; }
    // Empty for every kind but a word tab.
    const QString& wordText() const { return m_word; }

    friend bool operator==(const TabID&, const TabID&) = default;

    // For log lines and test messages.
    QString debugName() const;

private:
    explicit TabID(Kind kind, QString word = QString()) : m_kind(kind), m_word(std::move(word)) {}

    Kind m_kind;
    QString m_word;
};

inline size_t qHash(const TabID& id, size_t seed = 0)
{
    return qHashMulti(seed, int(id.kind()), id.wordText());
}
