#pragma once

#include <QLabel>
#include <QMargins>

// Text of the welcome flow that the keyboard can rest on: a step's title,
// which takes the focus as its step comes, and a line of a step's text that
// a short window may hide below its edge, which the keyboard then brings into
// view. While it has the focus it draws the focus ring around its text, in a
// margin kept for the ring on each side.
class WelcomeFocusLabel : public QLabel
{
    Q_OBJECT

public:
    explicit WelcomeFocusLabel(const QString& text = QString(), QWidget* parent = nullptr);

    // The margin; a layout that places the label takes it back from its
    // spacing, so the text sits where a plain label's would.
    static constexpr QMargins ringRoom{6, 3, 6, 3};

protected:
    void paintEvent(QPaintEvent* event) override;
};
