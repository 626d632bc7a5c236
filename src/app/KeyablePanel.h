#pragma once

#include <QWidget>

class QPropertyAnimation;
class WindowActivation;

// The definition card's window: frameless and above other windows, and to
// the window manager an ordinary window that takes the focus, so the usual
// window-switching keys reach it. Shown over another application it does not
// take the focus from the application the user reads in; shown from one of
// our own windows it takes the keyboard at once. A click on it hands it the
// keyboard, as a click on any window does, so its buttons can then be reached
// with Tab, and Escape closes it with its fade. Closing keeps the object; the
// lookup road replaces it. Its size is only ever what the road sets: a
// content that changes size does not resize the window on its own, where it
// could reach past the screen's edge before the road places it anew.
class KeyablePanel : public QWidget
{
    Q_OBJECT

public:
    // The activation (the app's) outlives the panel.
    explicit KeyablePanel(WindowActivation& activation, QWidget* parent = nullptr);

    // See-through where the content draws nothing (its shadow margin); only
    // where a compositor blends it, else the margin would show black.
    void setTranslucent(bool translucent);

    // Puts the content in, filling the window.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return m_content; }

    // Fades in over 0.18 s after showing; with takeKeyboard it becomes the
    // active window, else the focus stays where it is.
    void showFadingIn(bool takeKeyboard = false);
    // Fades out over the given time, then closes and makes itself opaque again.
    void fadeOutAndClose(double durationSeconds);
    // Moves and resizes to the given frame over the given time, from where
    // it is now; a panel not yet shown only takes the new size.
    void resizeTo(const QRect& frame, double durationSeconds);
    bool isResizing() const;

signals:
    // Its window has been drawn on screen for the first time since it was
    // shown; sent once that frame is done, not while it is being made.
    void firstFrameShown();
    // The content, laid out anew while shown, needs a taller window than it
    // has (at least that height); the road decides where the taller one goes.
    void contentOutgrewWindow(int neededHeight);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeKeyboardFocus();

    WindowActivation& m_activation;
    QWidget* m_content = nullptr;
    bool m_watchingClicks = false;
    bool m_awaitingFirstFrame = false;
    QPropertyAnimation* m_fade = nullptr;
    QPropertyAnimation* m_resize = nullptr;
};
