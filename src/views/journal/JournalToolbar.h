#pragma once

#include <QWidget>

class BrandButton;
class CountLine;
class QLineEdit;
class QTimer;
class ReaderNotice;

// The journal tab's top bar: the search field, the count of listed words,
// Play All (Stop while it plays) and Export CSV. It shows what the view
// tells it and hands the clicks on.
class JournalToolbar : public QWidget
{
    Q_OBJECT

public:
    explicit JournalToolbar(QWidget* parent);

    void setSearchText(const QString& text);
    // The number of rows listed. A screen reader typing in the search field
    // hears it once the typing has paused for searchSettleMs, when it moved.
    void setCount(int count);
    static constexpr int searchSettleMs = 600;
    // "Play All", or Stop with the place in the list while the words play;
    // only offered while some row is listed. A screen reader hears the
    // button's new words when a run starts or ends; the place moving on is
    // not told over the words being played.
    void showPlayAll(bool playing, int currentIndex, int listed);
    // Export CSV is offered only while the journal's own rows are listed.

signals:
    void searchTextChanged(const QString& text);
    void playAllClicked();
    void exportClicked();

private:
    void tellMatches();

    QLineEdit* m_searchField = nullptr;
    QTimer* m_settle = nullptr;
    ReaderNotice* m_matchesNotice = nullptr;
    ReaderNotice* m_playAllNotice = nullptr;
    int m_listed = 0;
    int m_toldListed = -1;
    CountLine* m_count = nullptr;
    BrandButton* m_playAllButton = nullptr;
    BrandButton* m_exportButton = nullptr;
};
