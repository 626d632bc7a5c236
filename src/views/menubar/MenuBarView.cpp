/*
 * Builds the menu-bar panel: a header with the saved-word count, a lookup field with a clear
 * button, a list of recent lookups, the journal, preferences and quit rows, and a hidden
 * KeyboardShortcutView for the Ctrl shortcuts. The count follows JournalStorage::entriesChanged.
 * The recent list follows DictionaryService::recentLookupsChanged and is rebuilt through
 * RowsByWord, which reuses existing rows. Every action except quit first runs dismiss, which by
 * default hides the window, and then calls the matching MenuBarActions callback. The keyboard
 * order is set again after each rebuild, so it follows the rows from top to bottom.
 */
#include "views/menubar/MenuBarView.h"

#include "services/dictionary/DictionaryService.h"
#include "services/journal/JournalStorage.h"
#include "views/menubar/HoverButton.h"
#include "views/menubar/KeyboardShortcutHandler.h"
#include "views/menubar/KeyboardShortcutView.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/widgets/CountBadge.h"
#include "views/widgets/CountLine.h"
#include "views/widgets/Divider.h"
#include "views/widgets/FocusRing.h"
#include "views/widgets/GradientPainter.h"
#include "views/widgets/HintedLineEdit.h"
#include "views/widgets/RoundedBox.h"
#include "views/widgets/RowsByWord.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QApplication>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Pixel sizes keep the panel's text the same size whatever point size the system font has.
QFont pixelFont(const QWidget* widget, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Shows text as typed; the colour is passed through SystemColors::readableText against the label's
// own palette before use.
QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setForegroundRole(QPalette::WindowText); // also inside a button
    QPalette palette = label->palette();
    // Dimmed text still reads: raised as far as the palette needs.
    palette.setColor(QPalette::WindowText, SystemColors::readableText(color, palette));
    label->setPalette(palette);
    return label;
}

// A frameWidth of 0 leaves the label at its natural width.
QLabel* symbolLabel(SymbolName name, int size, const QColor& color, int frameWidth, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    if (frameWidth > 0) {
        label->setFixedWidth(frameWidth);
    }
    Symbols::apply(label, name, size, color);
    return label;
}

// A borderless button showing only a symbol, as the field's clear button and
// the recent rows' remove buttons are drawn.
QToolButton* plainSymbolButton(SymbolName name, int size, const QColor& color, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    Symbols::apply(button, name, size, color);
    // Two pixels larger than the symbol: a 12 px symbol gives a 14 × 14 button.
    button->setFixedSize(size + 2, size + 2);
    pointingHandCursor(button);
    return button;
}
} // namespace

MenuBarView::MenuBarView(MenuBarActions actions, JournalStorage& journal, DictionaryService& dictionary,
                         QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)), m_journal(journal), m_dictionary(dictionary)
{
    // The default dismiss hides the top-level window that holds the view; runDismiss tolerates it
    // being empty.
    dismiss = [this] { window()->hide(); };
    setFixedWidth(fixedWidth);
    // The panel paints its own window-coloured background.
    setAutoFillBackground(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    root->addWidget(buildHeader());
    root->addWidget(buildSearchField());

    m_recentSection = new QWidget(this);
    m_recentSection->setObjectName(QStringLiteral("recentSection"));
    auto* recentLayout = new QVBoxLayout(m_recentSection);
    recentLayout->setContentsMargins(0, 0, 0, 0);
    recentLayout->setSpacing(0);
    // The divider is inside the section, so it hides together with the list.
    recentLayout->addWidget(new Divider(1.0, m_recentSection));
    auto* recentBody = new QVBoxLayout();
    recentBody->setContentsMargins(0, 0, 0, 4);
    recentBody->setSpacing(0);
    QFont recentFont = pixelFont(this, 10, QFont::DemiBold);
    recentFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    QLabel* recentTitle = textLabel(QStringLiteral("RECENT"), recentFont,
                                    SystemColors::withOpacity(SystemColors::secondary(this), 0.6), m_recentSection);
    recentTitle->setContentsMargins(14, 8, 14, 4);
    recentBody->addWidget(recentTitle);
    m_recentRows = new QVBoxLayout();
    m_recentRows->setContentsMargins(0, 0, 0, 0);
    m_recentRows->setSpacing(0);
    recentBody->addLayout(m_recentRows);
    recentLayout->addLayout(recentBody);
    root->addWidget(m_recentSection);

    root->addWidget(new Divider(1.0, this));

    auto* menuRows = new QVBoxLayout();
    menuRows->setContentsMargins(0, 4, 0, 4);
    menuRows->setSpacing(2);
    // The index order is 0 journal, 1 preferences, 2 quit; the layouts below and updateTabOrder
    // rely on it.
    m_menuRows << menuButton(QStringLiteral("openJournalRow"), QStringLiteral("Open Journal"), "book.fill"_sym,
                             QStringLiteral("Ctrl+J"), [this] { openJournal(); });
    m_menuRows << menuButton(QStringLiteral("preferencesRow"), QStringLiteral("Preferences"), "gearshape"_sym,
                             QStringLiteral("Ctrl+,"), [this] { openPreferences(); });
    menuRows->addWidget(m_menuRows.at(0));
    menuRows->addWidget(m_menuRows.at(1));
    root->addLayout(menuRows);

    root->addWidget(new Divider(1.0, this));

    auto* quitRow = new QVBoxLayout();
    quitRow->setContentsMargins(0, 4, 0, 4);
    m_menuRows << menuButton(QStringLiteral("quitRow"), QStringLiteral("Quit Quillomarch"), "power"_sym,
                             QStringLiteral("Ctrl+Q"), [this] { quit(); });
    quitRow->addWidget(m_menuRows.at(2));
    root->addLayout(quitRow);

    // The same member functions the rows call, so a shortcut and a click behave alike; the handler
    // is a temporary used only to build the view.
    m_shortcuts = KeyboardShortcutHandler{[this] { openJournal(); }, [this] { openPreferences(); },
                                          [this] { quit(); }}
                      .makeView(this);

    connect(&m_journal, &JournalStorage::entriesChanged, this, &MenuBarView::journalChanged);
    connect(&m_dictionary, &DictionaryService::recentLookupsChanged, this, &MenuBarView::recentLookupsChanged);
    // Called once so the count and the recent list show the current state before any signal
    // arrives.
    journalChanged();
    recentLookupsChanged();
}

QWidget* MenuBarView::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);

    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    column->addWidget(textLabel(QStringLiteral("Quillomarch"), pixelFont(this, 14, QFont::Bold),
                                SystemColors::primary(this), header));
    auto* countRow = new QHBoxLayout();
    // "words saved" under any count; a reader hears "1 word saved".
    m_count = new CountLine(
        QStringLiteral("word saved"), QStringLiteral("words saved"),
        textLabel(QStringLiteral("words saved"), pixelFont(this, 11), SystemColors::secondary(this), header), 4,
        header);
    m_count->setObjectName(QStringLiteral("countLine"));
    // Read where it is read, above the field: Shift+Tab from the field.
    m_count->setFocusPolicy(Qt::TabFocus);
    // The badge gets its own object name, apart from the count line.
    m_count->badge()->setObjectName(QStringLiteral("countBadge"));
    countRow->addWidget(m_count, 0, Qt::AlignVCenter);
    countRow->addStretch();
    column->addLayout(countRow);
    row->addLayout(column);
    row->addStretch();
    return header;
}

QWidget* MenuBarView::buildSearchField()
{
    auto* outer = new QWidget(this);
    auto* outerLayout = new QHBoxLayout(outer);
    outerLayout->setContentsMargins(10, 0, 10, 8);

    auto* box = new RoundedBox(outer);
    box->setRadius(8);
    box->setFill(SystemColors::textBackground(this));
    box->setBorder(SystemColors::withOpacity(SystemColors::secondary(this), 0.15), 1);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(8);
    row->addWidget(symbolLabel("magnifyingglass"_sym, 12, SystemColors::secondary(this), 0, box));

    auto* field = new HintedLineEdit(box);
    field->setHint(QStringLiteral("Look up a word..."));
    // Kept as a plain line edit; only the hint setter needs the subclass.
    m_field = field;
    m_field->setObjectName(QStringLiteral("lookupField"));
    SystemColors::makePlaceholderReadable(m_field);
    m_field->setAccessibleName(QStringLiteral("Look up a word"));
    m_field->setFrame(false);
    m_field->setFont(pixelFont(this, 13));
    // The RoundedBox draws the field's fill and border, so the line edit's own are removed.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    row->addWidget(m_field, 1);

    m_clearButton = plainSymbolButton("xmark.circle.fill"_sym, 12,
                                      SystemColors::withOpacity(SystemColors::secondary(this), 0.5), box);
    m_clearButton->setObjectName(QStringLiteral("clearLookupButton"));
    m_clearButton->setAccessibleName(QStringLiteral("Clear search text"));
    // After the field in the keyboard's order, while there is text to clear.
    m_clearButton->setFocusPolicy(Qt::TabFocus);
    m_clearButton->setStyleSheet(FocusRing::bareToolButtonStyleSheet(palette(), 4));
    m_clearButton->setFixedSize(18, 18);
    // Hidden until the field holds text.
    m_clearButton->setVisible(false);
    row->addWidget(m_clearButton);

    // Any character counts, white space included: the button is how the user
    // gets rid of a text that submitting ignored.
    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_clearButton->setVisible(!text.isEmpty()); });
    // Return runs submit, which ignores a text that is only white space.
    connect(m_field, &QLineEdit::returnPressed, this, &MenuBarView::submit);
    // The button goes with the text: the keyboard stays in the field, not
    // on whatever follows the button.
    connect(m_clearButton, &QToolButton::clicked, m_field, [this] {
        m_field->clear();
        m_field->setFocus(Qt::OtherFocusReason);
    });

    outerLayout->addWidget(box);
    return outer;
}

QWidget* MenuBarView::menuButton(const QString& objectName, const QString& title, SymbolName icon,
                                 const QString& shortcut, std::function<void()> action)
{
    auto* button = new HoverButton(std::move(action), this);
    // The keys are told as the row's key binding; on screen they stay a label.
    AccessibleRoles::markLabelledButton(button, shortcut);
    button->setObjectName(objectName);
    button->setAccessibleName(title);
    QHBoxLayout* content = button->content();
    content->setContentsMargins(14, 6, 14, 6);
    content->setSpacing(8);
    // A 12 px symbol in a 16 px frame, so the titles of all rows start at the same x.
    button->addForegroundSymbol(icon, 12, 16);
    button->addForegroundText(title, 13);
    content->addStretch();
    // The shortcut label is not registered for the hover colour, so it stays faint while the row
    // is hovered.
    if (!shortcut.isEmpty()) {
        button->addOwnColoured(textLabel(shortcut, pixelFont(this, 11, QFont::Medium),
                                         SystemColors::withOpacity(SystemColors::secondary(this), 0.5), button));
    }
    return button;
}

void MenuBarView::journalChanged()
{
    // The whole count is set from the entries each time, not adjusted step by step.
    m_count->setCount(m_journal.entries().size());
}

void MenuBarView::recentLookupsChanged()
{
    const QStringList recent = m_dictionary.recentLookups();
    // Rebuilds when the words differ from those shown or when the layout holds a different number
    // of rows than there are words; otherwise the rows are left untouched.
    if (recent != m_shownRecent || m_recentRows->count() != recent.size()) {
        m_shownRecent = recent;
        rebuildRecentSection();
    }
    // An empty list hides the whole section, its divider and title included.
    m_recentSection->setVisible(!m_shownRecent.isEmpty());
}

void MenuBarView::rebuildRecentSection()
{
    // Each row carries its own copy of the word (the list may hold a word
    // twice), so two equal rows act alike and neither depends on its position.
    QList<QWidget*> before;
    // Collects the current rows in layout order.
    for (int i = 0; i < m_recentRows->count(); ++i) {
        if (QWidget* row = m_recentRows->itemAt(i)->widget()) {
            before << row;
        }
    }
    // RowsByWord::follow gets the current rows, the words and a factory for new rows; its rows are
    // laid out below and its gone rows are removed.
    const RowsByWord::Rows now =
        RowsByWord::follow(before, m_shownRecent, [this](const QString& word) { return makeRecentRow(word); });
    // Removes only the layout items; the widgets that stay are added again from now.rows.
    while (QLayoutItem* item = m_recentRows->takeAt(0)) {
        delete item;
    }
    for (QWidget* row : now.rows) {
        m_recentRows->addWidget(row);
        // Shown explicitly, so a row added after the panel is already visible appears as well.
        row->show();
    }

    // The keyboard on a row that goes stays in the list, or goes to the field
    // when no row is left.
    RowsByWord::keepPlace(before, now, m_field);
    for (QWidget* row : now.gone) {
        // Later: a row's own click may be what led here.
        row->hide();
        row->deleteLater();
    }
    // Rows made or removed here change the keyboard order.
    updateTabOrder();
}

QWidget* MenuBarView::makeRecentRow(const QString& word)
{
    const QColor faint = SystemColors::withOpacity(SystemColors::secondary(this), 0.5);
    auto* row = new QWidget(m_recentSection);
    row->setObjectName(QStringLiteral("recentRow"));
    // Stores the row's word as a widget property.
    row->setProperty("word", word);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 10, 0);
    layout->setSpacing(4);

    auto* button = new HoverButton(
        [this, word] {
            runDismiss();
            if (m_actions.onLookupWord) {
                m_actions.onLookupWord(word);
            }
        },
        row);
    AccessibleRoles::markLabelledButton(button);
    button->setObjectName(QStringLiteral("recentLookupButton"));
    button->setAccessibleName(word);
    QHBoxLayout* content = button->content();
    content->setContentsMargins(14, 5, 14, 5);
    content->setSpacing(8);
    // The clock symbol keeps its faint colour on hover while the word turns white.
    button->addOwnColoured(symbolLabel("clock.arrow.circlepath"_sym, 11, faint, 16, button));
    QLabel* text = button->addForegroundText(word, 13);
    text->setObjectName(QStringLiteral("recentWord"));
    content->addStretch();
    layout->addWidget(button, 1);

    QToolButton* remove = plainSymbolButton("xmark.circle.fill"_sym, 12, faint, row);
    remove->setObjectName(QStringLiteral("removeRecentButton"));
    remove->setToolTip(QStringLiteral("Remove from recent"));
    // For "apple" a screen reader hears "Remove apple from recent".
    remove->setAccessibleName(QStringLiteral("Remove %1 from recent").arg(word));
    remove->setFocusPolicy(Qt::TabFocus);
    remove->setStyleSheet(FocusRing::bareToolButtonStyleSheet(palette(), 4));
    remove->setFixedSize(18, 18);
    connect(remove, &QToolButton::clicked, this,
            [this, word] { m_dictionary.removeFromRecentLookups(word); });
    layout->addWidget(remove);
    return row;
}

void MenuBarView::updateTabOrder()
{
    // Rows made after the menu rows would come last in the window's chain:
    // the order is set anew, as the rows are read from the top.
    QList<QWidget*> stops{m_count, m_field, m_clearButton};
    // Rows that are hidden are skipped; visible rows add their lookup and remove buttons in that
    // order.
    for (QWidget* row : m_recentSection->findChildren<QWidget*>(QStringLiteral("recentRow"))) {
        if (row->isHidden()) {
            continue; // on its way out
        }
        stops << row->findChild<QWidget*>(QStringLiteral("recentLookupButton"))
              << row->findChild<QWidget*>(QStringLiteral("removeRecentButton"));
    }
    stops << m_menuRows;
    // Links each stop to the next: with one row the order is count, field, clear, lookup, remove,
    // journal, preferences, quit.
    for (qsizetype i = 1; i < stops.size(); ++i) {
        QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
    }
}

void MenuBarView::keyPressEvent(QKeyEvent* event)
{
    // Keys the field and the rows leave alone come up here.
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape closes the panel through dismiss.
        runDismiss();
        return;
    case Qt::Key_Down:
        // Down and Up move the focus like Tab and Shift+Tab.
        focusNextPrevChild(true);
        return;
    case Qt::Key_Up:
        focusNextPrevChild(false);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void MenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events that come from the window system are ignored; only a show made by the
    // application refreshes the list and moves the focus.
    if (event->spontaneous()) {
        return;
    }
    // Asks the dictionary to refresh its recent lookups on each showing.
    m_dictionary.refreshRecentLookups();
    // Each showing starts in the field, whichever row had the focus when the
    // window was last closed.
    m_field->setFocus(Qt::OtherFocusReason);
    // Again once the window is up and active, so the focus lands in it; unless
    // the keyboard has already moved on to a row (a quick Tab once it opened).
    QTimer::singleShot(focusDelayMs, m_field, [this, field = m_field] {
        const QWidget* focus = QApplication::focusWidget();
        // Refocuses when nothing has the focus, when the field already has it, or when the focus
        // is outside this view.
        if (!focus || focus == field || !isAncestorOf(focus)) {
            field->setFocus(Qt::OtherFocusReason);
        }
    });
}

void MenuBarView::submit()
{
    const QString text = m_field->text().trimmed();
    // Text that is empty or only white space is ignored and stays in the field.
    if (text.isEmpty()) {
        return;
    }
    // Cleared before dismissing, so the next opening starts empty; "  apple " is looked up as
    // "apple".
    m_field->clear();
    runDismiss();
    if (m_actions.onLookupWord) {
        m_actions.onLookupWord(text);
    }
}

void MenuBarView::runDismiss()
{
    if (dismiss) {
        dismiss();
    }
}

void MenuBarView::openJournal()
{
    runDismiss();
    if (m_actions.showJournal) {
        m_actions.showJournal();
    }
}

void MenuBarView::openPreferences()
{
    runDismiss();
    if (m_actions.showPreferences) {
        m_actions.showPreferences();
    }
}

void MenuBarView::quit()
{
    // The quit routine closes the menu-bar window itself.
    if (m_actions.onQuit) {
        // Unlike the other actions, quit calls no dismiss of its own.
        m_actions.onQuit();
    }
}
