#pragma once

#include <QWidget>

class BrandButton;
class CountLine;
class QLineEdit;

// The journal tab's top bar: the search field, the count of listed words,
// Play All (Stop while it plays) and Export CSV. It shows what the view
// tells it and hands the clicks on.
class JournalToolbar : public QWidget
{
    Q_OBJECT

public:
    explicit JournalToolbar(QWidget* parent);

    void setSearchText(const QString& text);
    void setCount(int count);
    // "Play All", or Stop with the place in the list while the words play;
    // only offered while some row is listed.
    void showPlayAll(bool playing, int currentIndex, int listed);
    // Export CSV is offered only while the journal's own rows are listed.

signals:
    void searchTextChanged(const QString& text);
    void playAllClicked();
    void exportClicked();

private:
    QLineEdit* m_searchField = nullptr;
    CountLine* m_count = nullptr;
    BrandButton* m_playAllButton = nullptr;
    BrandButton* m_exportButton = nullptr;
};
