#pragma once

#include <QWidget>

class QString;

// Something only a screen reader hears, said while the keyboard stays where
// it is: a notification that comes into sight with the words as its name,
// which readers speak as it shows, wherever the focus is. It takes no room
// and draws nothing.
//
// Qt tells a reader of a name or description change without the new words,
// and readers that speak such changes take the words from the event, so
// neither reaches them; a notification showing is read from the object.
class ReaderNotice : public QWidget
{
    Q_OBJECT

public:
    explicit ReaderNotice(QWidget* parent);

    // The words become its name, which a reader reads as it shows.
    void say(const QString& text);

protected:
    void hideEvent(QHideEvent* event) override;
};
