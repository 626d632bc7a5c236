#pragma once

#include "views/widgets/RoundedBox.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class ReadableBlock;

// A grey card with a warning sign above what it says, alone in the middle of
// the video area: the player's error card and the notice where no web page
// can run. What it says is one keyboard stop, which a reader hears whole.
class WatchWarningCard : public RoundedBox
{
    Q_OBJECT

public:
    // The card's object name; each label's for the tests and the tools that look for it.
    WatchWarningCard(const QString& name, const QString& titleName, const QString& detailName,
                     QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& detail);
    // A button in the accent colour below the text.
    QPushButton* addButton(const QString& text, const QString& name);
    // Centred in the area and no larger than it, above the page.
    void centreIn(const QRect& area);

private:
    QVBoxLayout* m_column = nullptr;
    ReadableBlock* m_texts = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
};
