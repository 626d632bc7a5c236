#pragma once

#include <QWidget>

class ToggleSwitch;

// A setting that is on or off: its title and a line of detail on the left,
// a switch tinted with the brand accent on the right. A click anywhere on the
// row flips the switch, as a click on a checkbox's label does.
class SwitchRow : public QWidget
{
    Q_OBJECT

public:
    SwitchRow(const QString& title, const QString& detail, QWidget* parent = nullptr);

    ToggleSwitch* toggle() const { return m_toggle; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ToggleSwitch* m_toggle;
};
