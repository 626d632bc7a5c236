#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class QWidget;

// Where the keyboard is inside a part of a window that is about to be
// replaced by one built anew (a view's body or block made again from new
// state), kept to put the keyboard back in the replacement before the old
// part goes. A part deleted while it holds the keyboard leaves the focus
// nowhere: a screen reader hears nothing, and the next Tab starts again at
// the window's first stop.
class KeyboardPlace
{
public:
    // The keyboard's place when it is inside part (or on it); nowhere otherwise.
    static KeyboardPlace in(const QWidget* part);
    bool isInside() const { return !m_focus.isNull(); }

    // Call while the old part is still there, the replacement shown in its
    // place (or none). The keyboard goes to the control of the same name in
    // the replacement (by the named parts it lay in, each taken by its rank
    // among those of its name); where that is gone, to the first stop inside
    // the deepest of those parts still there, else to the nearest stop after
    // it (before it, at the end); with no stop in the replacement, to the
    // window's next stop after the old part. Nothing when the keyboard was
    // not inside the part.
    void moveTo(QWidget* replacement) const;

private:
    struct Step
    {
        QString name;
        int rank = 0;
    };

    QPointer<const QWidget> m_part;
    QPointer<QWidget> m_focus;
    // From the part down to the focused control: each named widget on the way.
    QList<Step> m_path;
};
