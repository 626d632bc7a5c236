#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

// Explore's row of recent lookups under the search field: a chip for each
// word; a tap on a chip asks for its word, a tap on its cross asks to take
// the word out of the recents.
class RecentLookupsRow : public QWidget
{
    Q_OBJECT

public:
    explicit RecentLookupsRow(QWidget* parent = nullptr);

    // Changes the chips only when the list changed, keeping each chip whose
    // word stays. New chips would come last in the window's Tab order: they
    // follow tabBefore, each with its cross, as they are read. The keyboard
    // on a chip that goes moves to the chip in its place, or to tabBefore
    // when none is left.
    void setRecents(const QStringList& recents, QWidget* tabBefore);
    // The chip of a word as the recents list it; nullptr when none shows it.
    QWidget* chipFor(const QString& word) const;

signals:
    void lookupRequested(const QString& word);
    void removeRequested(const QString& word);

private:
    QStringList m_shown;
    QList<QWidget*> m_chips; // in the order shown
    bool m_built = false;
};
