#pragma once

// What a screen reader is told where Qt's own answer misleads it on Linux:
// a top-level window made of a plain QWidget would reach the accessibility
// bus as a filler rather than a frame (or a dialog), and a combo box would be
// named by the value it shows instead of the label it was given. The rows of
// a one-of-many choice are radio buttons whose action chooses, as a click
// does, and text drawn in a gradient is named text. Buttons
// that act as a window's tabs are told as page tabs in a page tab list, and
// divider lines as separators rather than unnamed frames. A button drawn
// with labels inside is one button, its keys a key binding. A count drawn as
// a badge is one label with the words beside it, a notice for a reader is
// a notification, and a combo box tells a reader when its choice moves. An
// icon button is named by its tooltip when it has no name, its description
// never only says its name's words again, and a block of text the keyboard
// stops on is one label, read whole. A stack of pages is nothing of its own
// (a reader would hear a nameless layered pane before every page), and a
// symbol drawn beside the words it goes with is passed over.
#include <QString>

#include <functional>

class QAbstractButton;
class QLabel;
class QWidget;

namespace AccessibleRoles {

// Once per process, after the application object exists; later calls do
// nothing. Takes effect for widgets first asked about afterwards. From then
// on the insides of a widget read whole are never told of on their own.
void install();

// Runs make, which builds widgets; meanwhile a reader is told nothing of
// widgets in no shown window, which no reader has met: it reads them as
// they are once they show, rather than asking after every text set on the
// way. Widgets of shown windows are told of as ever. Once install() has run.
void makeQuietly(const std::function<void()>& make);
// Shows a hidden widget that holds others: a reader is told it came into
// sight, not every widget in it, and reads what is in it from there.
void showAsOne(QWidget* widget);

// A button that stands for a tab: a page tab, pressed to show its page, not
// selected until setPageTabSelected says so. Call first thing after making
// it, before anything asks the accessibility tree about it.
void markPageTab(QAbstractButton* button);
// Whether the page tab's page is the one shown; a reader hears the tab
// chosen (and the one left) as a change of its selection, as for any page tab.
void setPageTabSelected(QAbstractButton* tab, bool selected);
bool isPageTabSelected(const QAbstractButton* tab);
// A button drawn with labels inside it (its word, a symbol, the keys that
// press it): one button named by its accessible name, the labels never told
// on their own, or a reader would say its word twice; other controls inside
// it stay its children. keys, when given ("Ctrl+J"), is what presses it
// from anywhere in its window, told as its key binding rather than as text.
void markLabelledButton(QAbstractButton* button, const QString& keys = QString());
// A button in a row that scrolls (a word tab's close button): a button that
// is not showing while the row has scrolled it out of view, as a page tab is not.
void markScrolledButton(QAbstractButton* button);
// A scrolled button that belongs to the page tab beside it (in the same
// parent): a word tab's close button. Told as that tab's child, so that the
// page tab list holds its tabs alone, and a reader's count of them is right.
void markTabPart(QAbstractButton* part);
// Tells a reader which page tabs and scrolled buttons under row came into
// sight or went out of it since last told; call once the row has scrolled
// or changed its size.
void tellWhatIsInSight(QWidget* row);
// The row that holds the page tabs: a page tab list, whose children are the
// page tabs it shows (markPageTab) wherever they lie inside it.
void markPageTabList(QWidget* row);
// The box that holds the rows of one choice: a group so named.
void markGroup(QWidget* box, const QString& name);
// A label that titles a section: a heading, named by its text.
void markHeading(QLabel* label);
// A label whose tooltip shows its own text (whole, where the label cuts it):
// a reader hears its name without that tooltip again as its description.
void markToolTipSaysName(QLabel* label);
// A label whose text is a link: a link while its links can be followed,
// pressed to follow it (linkActivated, as a click does); plain text otherwise.
void markLink(QLabel* label);

} // namespace AccessibleRoles
