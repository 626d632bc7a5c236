#pragma once

#include <QToolButton>

// A tool button that shows only its icon, centred, with the focus ring while
// the keyboard is on it: no border, fill or hover panel of its own. It draws
// itself rather than through a style sheet: a widget with a style sheet of
// its own has it parsed and its style rebuilt each time it or any widget
// above it is put in a new parent, and a definition card builds one of these
// for every row it shows.
class BareIconButton : public QToolButton
{
    Q_OBJECT

public:
    explicit BareIconButton(QWidget* parent = nullptr, int ringRadius = 6);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_ringRadius;
};
