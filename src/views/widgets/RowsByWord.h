#pragma once

#include <QList>
#include <QStringList>

#include <functional>

class QWidget;

// A list of widgets, one per word (a widget's "word" property), made anew
// from a new list of words: a widget whose word stays is kept, so it keeps
// its place on the accessibility bus and is not made anew under the keyboard.
namespace RowsByWord {
struct Rows
{
    // One per word, in the words' order: the kept ones and the new ones.
    QList<QWidget*> rows;
    // Those of before whose word went; the caller hides and deletes them.
    QList<QWidget*> gone;
};

// The list may hold a word twice: each of its widgets is kept once.
Rows follow(const QList<QWidget*>& before, const QStringList& words,
            const std::function<QWidget*(const QString& word)>& make);

// The keyboard on a widget that goes (or on a part inside it) moves first to
// the widget now in its place (the one before it after the last), to the
// part of the same object name inside it, or to none when no widget is left:
// hiding it would pass the focus along the window, a stop at a time, each
// heard by a screen reader. Call before the gone widgets are hidden.
void keepPlace(const QList<QWidget*>& before, const Rows& now, QWidget* none);
} // namespace RowsByWord
