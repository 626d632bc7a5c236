#include "views/journal/JournalContentPages.h"

#include "views/journal/JournalPageParts.h"
#include "views/widgets/AccessibleRoles.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

using JournalPageParts::secondary;
using JournalPageParts::symbolColumn;
using JournalPageParts::textLabel;

namespace {
// The page's first line takes the keyboard when the page takes the table's
// place under it (the last row deleted, a search that finds nothing): a
// reader hears what stands there now, instead of an unnamed page. A heading
// is marked before it has any text: a reader is told of a label's first
// text, which fixes what it is from then on.
void standsFor(QWidget* page, QLabel* line, bool heading)
{
    if (heading) {
        AccessibleRoles::markHeading(line);
    }
    line->setFocusPolicy(Qt::ClickFocus);
    page->setFocusProxy(line);
}
} // namespace

JournalContentPages::JournalContentPages(const QString& databasePath, QWidget* parent) : QStackedWidget(parent)
{
    m_emptyState = buildEmptyState();
    m_noResults = buildNoResults();
    m_openFailure = buildOpenFailure(databasePath);
}

void JournalContentPages::addTable(QWidget* table)
{
    m_table = table;
    addWidget(m_emptyState);
    addWidget(m_noResults);
    addWidget(m_openFailure);
    addWidget(m_table);
}

QWidget* JournalContentPages::buildEmptyState()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("journalEmptyState"));
    QVBoxLayout* column = symbolColumn(page, 16, "book.closed"_sym, 48);
    auto* title = textLabel(QString(), 20, QFont::DemiBold, secondary(this), page);
    standsFor(page, title, true);
    title->setText(tr("No words yet"));
    title->setObjectName(QStringLiteral("journalEmptyTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    m_emptyTitle = title;
    auto* hint = textLabel(QString(), 13, QFont::Normal, secondary(this, 0.7), page);
    hint->setTextFormat(Qt::RichText);
    hint->setText(QStringLiteral("<div style=\"line-height: 125%\">%1<br>%2</div>")
                      .arg(tr("Look up a word to get started, or click").toHtmlEscaped(),
                           tr("the + button below to add one manually.").toHtmlEscaped()));
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    m_emptyHint = hint;
    column->addStretch(1);
    return page;
}

QWidget* JournalContentPages::buildNoResults()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("journalNoResults"));
    QVBoxLayout* column = symbolColumn(page, 12, "magnifyingglass"_sym, 36);
    m_noResultsLabel = textLabel(QString(), 16, QFont::Medium, secondary(this), page);
    standsFor(page, m_noResultsLabel, false);
    m_noResultsLabel->setObjectName(QStringLiteral("journalNoResultsText"));
    m_noResultsLabel->setTextFormat(Qt::PlainText);
    m_noResultsLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(m_noResultsLabel);
    column->addStretch(1);
    return page;
}

QWidget* JournalContentPages::buildOpenFailure(const QString& databasePath)
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("journalOpenFailurePage"));
    QVBoxLayout* column = symbolColumn(page, 12, "exclamationmark.triangle.fill"_sym, 36);
    m_openFailureLabel = textLabel(QString(), 13, QFont::Medium, secondary(this), page);
    standsFor(page, m_openFailureLabel, false);
    m_openFailureLabel->setObjectName(QStringLiteral("journalOpenFailure"));
    m_openFailureLabel->setAlignment(Qt::AlignCenter);
    m_openFailureLabel->setWordWrap(true);
    m_openFailureLabel->setTextFormat(Qt::PlainText);
    column->addWidget(m_openFailureLabel);
    // Where the file is, so the user can keep a copy before mending or
    // replacing it; selectable, to paste into a file manager or a shell.
    auto* path = textLabel(QString(), 12, QFont::Normal, secondary(this, 0.8), page);
    path->setObjectName(QStringLiteral("journalOpenFailurePath"));
    path->setAlignment(Qt::AlignCenter);
    path->setWordWrap(true);
    path->setTextFormat(Qt::PlainText);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setText(tr("The journal file is %1").arg(QDir::toNativeSeparators(databasePath)));
    column->addWidget(path);
    column->addStretch(1);
    return page;
}

QWidget* JournalContentPages::widgetFor(Page page) const
{
    switch (page) {
    case Page::emptyState:
        return m_emptyState;
    case Page::noResults:
        return m_noResults;
    case Page::openFailure:
        return m_openFailure;
    case Page::table:
        break;
    }
    return m_table;
}

JournalContentPages::Page JournalContentPages::page() const
{
    if (currentWidget() == m_emptyState) {
        return Page::emptyState;
    }
    if (currentWidget() == m_openFailure) {
        return Page::openFailure;
    }
    return currentWidget() == m_noResults ? Page::noResults : Page::table;
}

void JournalContentPages::showPage(Page page)
{
    QWidget* widget = widgetFor(page);
    if (widget == m_noResults) {
        showSearchText();
    }
    if (currentWidget() != widget) {
        setCurrentWidget(widget);
    }
}

void JournalContentPages::setLoaded(bool loaded)
{
    m_emptyTitle->setText(loaded ? tr("No words yet") : tr("Loading journal…"));
    m_emptyHint->setVisible(loaded);
}

QString JournalContentPages::noResultsText(const QString& searchText)
{
    return tr("No results for ") + '"' + searchText + '"';
}

void JournalContentPages::setSearchText(const QString& text)
{
    m_searchText = text;
}

void JournalContentPages::showSearchText()
{
    // Only as its page is shown: a reader is told of each new text of a
    // label, and a hidden one would change with every key typed in the search.
    const QString text = noResultsText(m_searchText);
    if (m_noResultsLabel->text() != text) {
        m_noResultsLabel->setText(text);
    }
}

void JournalContentPages::setOpenFailure(const QString& why)
{
    m_openFailureLabel->setText(why);
}
