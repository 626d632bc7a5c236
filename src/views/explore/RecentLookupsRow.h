#pragma once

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

    // Builds the chips afresh only when the list changed. New chips would
    // come last in the window's Tab order: they follow tabBefore, each with
    // its cross, as they are read.
    void setRecents(const QStringList& recents, QWidget* tabBefore);

signals:
    void lookupRequested(const QString& word);
    void removeRequested(const QString& word);

private:
    QStringList m_shown;
    bool m_built = false;
};
