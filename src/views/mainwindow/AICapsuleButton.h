#pragma once

#include <QAbstractButton>

// The small "AI" capsule at the right of the tab bar: a coloured dot tells
// whether AI features are off, on with a key, or on without one; a click
// switches them on or off. It is checked while they are on, so a screen
// reader hears the switch turn as a change of its state: a change of its
// name alone reaches a reader without the new words.
class AICapsuleButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum class State { off, onConfigured, onNotConfigured };

    explicit AICapsuleButton(QWidget* parent = nullptr);

    static State stateFor(bool enabled, bool configured);
    State state() const { return m_state; }
    void setState(State state);
    QColor dotColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The switch's own state decides whether it is checked (setState), not
    // the click that asks to turn it.
    void nextCheckState() override {}

private:
    State m_state = State::off;
};
