#pragma once

#include <QString>


class QWidget;

// The seam through which the lookup road (gesture monitors, selection poll,
// definition card window and its click-outside monitor) plugs into the app
// delegate. The delegate drives start-up and quit through it; the road owns
// everything behind it. Install one with AppDelegate::setLookupRoad().
class LookupRoad
{
public:
    virtual ~LookupRoad() = default;

    // Start-up, in the delegate's order: hand the trigger manager the road's
    // own lookup as its activation handler and install the chosen gesture's
    // monitors...
    virtual void listenForGestures() = 0;
    // ...then start the selection poll.
    virtual void startSelectionPoll() = 0;

    // Quit: remove the gesture monitors, stop the poll.
    virtual void unregisterTriggers() = 0;
    virtual void stopSelectionPoll() = 0;
    // Close the card and remove its click-outside monitor: faded when the main
    // window becomes active, at once when the app quits.
    virtual void closeCard(bool fade) = 0;
    // The card's own window: it becoming active closes nothing.
    virtual bool isCardWindow(const QWidget* window) const = 0;

    // Clean the text and show the card at the pointer.
    virtual void lookupWordAndShowPopup(const QString& text) = 0;
    // Clean the text and have its word tab opened (the road tells its owner).
    virtual void lookupWord(const QString& text) = 0;

    // The first-run check asks whether global input and the selection can be read.
    virtual bool hasAccessibilityPermission() const = 0;
    // The accessibility alert's first button.
    virtual void openAccessibilitySettings() = 0;
};
