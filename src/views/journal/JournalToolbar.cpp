/*
 * Builds the journal's toolbar row (a rounded search box, the entry count, a stretch, then Play
 * All and Export CSV) and hands the search text and the button clicks on as signals. Typing
 * restarts a single-shot timer. When it fires, tellMatches has a ReaderNotice say the new count,
 * or the no-results text, but only while the field has the focus and the count differs from the
 * one said last. showPlayAll switches Play All between its play and stop looks and announces only
 * that switch.
 */
#include "views/journal/JournalToolbar.h"

#include "views/journal/BrandButton.h"
#include "views/journal/JournalCellDelegate.h"
#include "views/journal/JournalContentPages.h"
#include "views/journal/JournalPageParts.h"
#include "views/widgets/CountBadge.h"
#include "views/widgets/CountLine.h"
#include "views/widgets/GradientPainter.h"
#include "views/widgets/HintedLineEdit.h"
#include "views/widgets/ReaderNotice.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

using JournalPageParts::secondary;

namespace {

// In the playing state, the button is an orange stop on a faint wash of 12% alpha that turns solid
// orange on hover; otherwise it uses the brand gradient play look. The hover text is white in
// both.
BrandButton::Look playAllLook(bool playing)
{
    BrandButton::Look look;
    look.hoverForeground = QColor(Qt::white);
    if (playing) {
        const QColor orange = JournalCellDelegate::systemOrange();
        QColor wash = orange;
        wash.setAlphaF(0.12f);
        look.symbol = "stop.fill"_sym;
        look.foreground = orange;
        look.idleFill = wash;
        look.hoverFill = orange;
    } else {
        look.symbol = "play.fill"_sym;
        look.foreground = AppGradients::brand();
        look.idleFill = AppGradients::brandWash();
        look.hoverFill = AppGradients::brand();
    }
    return look;
}

} // namespace

JournalToolbar::JournalToolbar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("journalToolbar"));
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);

    auto* searchBox = new QFrame(this);
    searchBox->setObjectName(QStringLiteral("journalSearchBox"));
    searchBox->setFixedWidth(220);
    // The outline colour is written into the style sheet channel by channel, alpha included,
    // because the sheet takes text rather than a QColor.
    const QColor outline = secondary(this, 0.2 / 0.55);
    searchBox->setStyleSheet(QStringLiteral("QFrame#journalSearchBox { background: palette(base); border: 1px solid "
                                            "rgba(%1, %2, %3, %4); border-radius: 8px; }")
                                 .arg(outline.red())
                                 .arg(outline.green())
                                 .arg(outline.blue())
                                 .arg(outline.alpha()));
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(10, 6, 10, 6);
    searchRow->setSpacing(6);
    auto* glass = new QLabel(searchBox);
    Symbols::apply(glass, "magnifyingglass"_sym, 12, secondary(this));
    searchRow->addWidget(glass);
    auto* searchField = new HintedLineEdit(searchBox);
    searchField->setHint(tr("Search words..."));
    m_searchField = searchField;
    m_searchField->setObjectName(QStringLiteral("journalSearchField"));
    m_searchField->setFrame(false);
    SystemColors::makePlaceholderReadable(m_searchField);
    m_searchField->setAccessibleName(tr("Search words"));
    // The field is transparent and borderless, so the frame around it draws the box around both
    // the glass and the text.
    m_searchField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    QFont searchFont = m_searchField->font();
    searchFont.setPixelSize(13);
    m_searchField->setFont(searchFont);
    searchRow->addWidget(m_searchField, 1);
    m_settle = new QTimer(this);
    m_settle->setObjectName(QStringLiteral("journalSearchSettle"));
    m_settle->setSingleShot(true);
    m_settle->setInterval(searchSettleMs);
    // Only a key typed starts the wait: a count that moves because a word was
    // added or deleted elsewhere is no answer to the one in the search field.
    // Every key starts it again, so a reader typing hears the letters, then
    // the count once.
    connect(m_searchField, &QLineEdit::textChanged, m_settle, qOverload<>(&QTimer::start));
    // The text also goes out at once for filtering, with no wait.
    connect(m_searchField, &QLineEdit::textChanged, this, &JournalToolbar::searchTextChanged);
    connect(m_settle, &QTimer::timeout, this, &JournalToolbar::tellMatches);
    m_matchesNotice = new ReaderNotice(this);
    m_matchesNotice->setObjectName(QStringLiteral("journalMatchesNotice"));
    row->addWidget(searchBox);

    // The word drawn is "entries" for any count; a reader hears it in the count's number.
    m_count = new CountLine(
        tr("entry"), tr("entries"),
        JournalPageParts::textLabel(tr("entries"), 12, QFont::Medium, secondary(this), this), 5, this);
    m_count->setObjectName(QStringLiteral("journalCount"));
    m_count->badge()->setObjectName(QStringLiteral("journalCountBadge"));
    m_count->badge()->setMinimumSide(24);
    row->addWidget(m_count);
    row->addStretch(1);

    m_playAllButton = new BrandButton(tr("Play All"), playAllLook(false), this);
    m_playAllButton->setObjectName(QStringLiteral("playAll"));
    connect(m_playAllButton, &QAbstractButton::clicked, this, &JournalToolbar::playAllClicked);
    row->addWidget(m_playAllButton);
    m_playAllNotice = new ReaderNotice(this);
    m_playAllNotice->setObjectName(QStringLiteral("journalPlayAllNotice"));

    BrandButton::Look exportLook;
    exportLook.symbol = "square.and.arrow.up"_sym;
    exportLook.foreground = AppGradients::brand();
    exportLook.idleFill = AppGradients::brandWash();
    exportLook.hoverFill = AppGradients::brand();
    exportLook.hoverForeground = QColor(Qt::white);
    m_exportButton = new BrandButton(tr("Export CSV"), exportLook, this);
    m_exportButton->setObjectName(QStringLiteral("export"));
    connect(m_exportButton, &QAbstractButton::clicked, this, &JournalToolbar::exportClicked);
    row->addWidget(m_exportButton);
}

void JournalToolbar::setSearchText(const QString& text)
{
    m_searchField->setText(text);
}

void JournalToolbar::setCount(int count)
{
    m_count->setCount(count);
    // The count is kept so that tellMatches can compare it with the one last said.
    m_listed = count;
}

void JournalToolbar::tellMatches()
{
    // Told to the one typing in the search, and only a count that moved.
    if (!m_searchField->hasFocus() || m_listed == m_toldListed) {
        // m_toldListed starts at -1, so the first settled count is always said while the field has
        // the focus.
        return;
    }
    m_toldListed = m_listed;
    const QString search = m_searchField->text();
    // An empty list under a non-empty search is said as the no-results text; otherwise the count
    // line's own accessible name is said.
    m_matchesNotice->say(m_listed == 0 && !search.isEmpty() ? JournalContentPages::noResultsText(search)
                                                            : m_count->accessibleName());
}

void JournalToolbar::showPlayAll(bool playing, int currentIndex, int listed)
{
    if (playing) {
        // The place is shown 1-based: currentIndex 0 of 12 listed reads as Stop (1/12).
        m_playAllButton->setText(QStringLiteral("%1 (%2/%3)").arg(tr("Stop")).arg(currentIndex + 1).arg(listed));
    } else {
        m_playAllButton->setText(tr("Play All"));
    }
    // A dynamic property holds the state. Unset at first, it reads as false, matching the look
    // given at construction, so the look and the notice change only when playing flips, not as
    // each word moves the place.
    if (m_playAllButton->property("playing").toBool() != playing) {
        m_playAllButton->setProperty("playing", playing);
        m_playAllButton->setLook(playAllLook(playing));
        // Its new name alone would reach a reader without its words.
        m_playAllNotice->say(m_playAllButton->text());
    }
    // The text's length changes with the place, so the layout is asked to measure the button
    // again.
    m_playAllButton->updateGeometry();
    // Disabled whenever nothing is listed, also in the middle of a run.
    m_playAllButton->setEnabled(listed > 0);
}

