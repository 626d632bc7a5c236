#pragma once

#include <QWidget>

// A few lines of a view's text that the keyboard stops on: Tab reaches it
// (a click never takes the keyboard from the text it selects), it shows the
// focus ring, and a screen reader reads it whole as one label, by the name
// it is given, without its parts on their own. Up and Down go to the block
// before or after it in the same window, past the buttons between them.
class ReadableBlock : public QWidget
{
    Q_OBJECT

public:
    explicit ReadableBlock(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The next (or previous) block in the window's focus order that can take
    // the keyboard; none at either end.
    ReadableBlock* neighbour(bool next) const;
};
