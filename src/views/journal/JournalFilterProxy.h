#pragma once

#include <QCollator>
#include <QSortFilterProxyModel>

struct WordEntry;

// The journal as listed: rows holding the search text in their word,
// definition, notes or source, in the order of the chosen column.
class JournalFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit JournalFilterProxy(QObject* parent = nullptr);

    QString searchText() const { return m_searchText; }
    // Used as typed: not trimmed. Case and accents are ignored.
    void setSearchText(const QString& text);

    static bool matches(const WordEntry& entry, const QString& searchText);
    static bool isSortable(int column);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QString m_searchText;
    QCollator m_collator;
};
