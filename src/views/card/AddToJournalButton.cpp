#include "views/card/AddToJournalButton.h"

#include "utilities/AppColors.h"
#include "views/card/DefinitionStyle.h"
#include "views/widgets/GradientPainter.h"
#include "views/widgets/Symbols.h"

#include <QHash>

namespace {
constexpr int buttonFrame = 24;

// Every row has a button and the drawings come in a handful of variants, so
// each is rendered from its SVG once.
QIcon iconFor(SymbolName name, int size, const QColor& color)
{
    static QHash<QString, QIcon> cache;
    const QString key = name.toString() + QLatin1Char('/') + QString::number(size) + QLatin1Char('/') +
                        color.name(QColor::HexArgb);
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QIcon& icon = cache[key];
    for (qreal dpr : {1.0, 2.0}) {
        const QPixmap pixmap = Symbols::pixmap(name, size, color, dpr);
        // The same drawing when disabled: an added mark must not turn grey.
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(pixmap, QIcon::Disabled);
    }
    return icon;
}
} // namespace

AddToJournalButton::AddToJournalButton(Style style, const QString& idleToolTip, QWidget* parent)
    : BareIconButton(parent), m_style(style), m_idleToolTip(idleToolTip)
{
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(buttonFrame, buttonFrame);
    if (m_style == Style::card)
        pointingHandCursor(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!isSettled())
            emit addClicked();
    });
    refresh();
}

std::optional<JournalAddResult> AddToJournalButton::shownOutcome() const
{
    // A save on its way, or one given up, offers the add as before it was asked.
    if (m_outcome == JournalAddResult::waiting || m_outcome == JournalAddResult::gone)
        return std::nullopt;
    return m_outcome;
}

bool AddToJournalButton::isSettled() const
{
    const std::optional<JournalAddResult> shown = shownOutcome();
    return shown == JournalAddResult::stored || shown == JournalAddResult::duplicate;
}

bool AddToJournalButton::hitButton(const QPoint& pos) const
{
    return !isSettled() && BareIconButton::hitButton(pos);
}

void AddToJournalButton::focusOutEvent(QFocusEvent* event)
{
    BareIconButton::focusOutEvent(event);
    if (isSettled())
        setEnabled(false);
}

int AddToJournalButton::symbolSize() const
{
    return (m_style == Style::card && m_hovered && !shownOutcome()) ? 20 : 18;
}

void AddToJournalButton::setSubject(const QString& subject)
{
    m_subject = subject;
    refresh();
}

void AddToJournalButton::setOutcome(std::optional<JournalAddResult> outcome)
{
    m_outcome = outcome;
    refresh();
}

void AddToJournalButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    refresh();
    QToolButton::enterEvent(event);
}

void AddToJournalButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    refresh();
    QToolButton::leaveEvent(event);
}

void AddToJournalButton::refresh()
{
    // The colours of the view the button sits in (a button may have a palette of its own class).
    const DefinitionStyle::ColorScope colors(parentWidget());
    const int size = symbolSize();
    SymbolName symbol = "plus.circle.fill"_sym;
    QColor color = AppColors::accent().withOpacity(0.6).toQColor();
    // What the button says to a screen reader; the card shows it as a tooltip too.
    QString name = m_idleToolTip;
    bool enabled = true;
    const std::optional<JournalAddResult> outcome = shownOutcome();

    if (!outcome) {
        if (m_style == Style::card && m_hovered)
            color = AppColors::accent().toQColor();
    } else if (*outcome == JournalAddResult::stored) {
        symbol = "checkmark.circle.fill"_sym;
        color = DefinitionStyle::green();
        name = tr("Added to Journal");
        enabled = false;
    } else if (*outcome == JournalAddResult::duplicate) {
        symbol = "checkmark.circle.fill"_sym;
        color = DefinitionStyle::secondary(0.8);
        name = tr("Already in Journal");
        enabled = false;
    } else {
        symbol = "exclamationmark.triangle.fill"_sym;
        color = DefinitionStyle::orange();
        name = tr("Could not save to Journal. Try again?");
    }
    setIcon(iconFor(symbol, size, color));
    setIconSize(QSize(size, size));
    setProperty(Symbols::propertyName, symbol.toString());
    // The inline view shows no tooltip while the button waits or after an add.
    const bool quietTip = m_style != Style::card && (!outcome || *outcome == JournalAddResult::stored);
    const QString tip = quietTip ? QString() : name;
    setToolTip(tip);
    // A reader takes the tooltip for the description, but Qt tells it nothing
    // when the tooltip changes: one that had read "Add this definition to
    // Journal" would go on saying so after the add. Told before the name, so
    // a reader that reads both on the name's change finds them agreeing.
    if (accessibleDescription() != tip)
        setAccessibleDescription(tip);
    // Every row has one of these buttons: the spoken name says which
    // definition it saves, the tooltip stays short.
    if (m_subject.isEmpty()) {
        setAccessibleName(name);
    } else if (!isSettled()) {
        setAccessibleName(outcome ? name + QStringLiteral(" Add ") + m_subject + tr(" to Journal")
                                  : tr("Add ") + m_subject + tr(" to Journal"));
    } else {
        setAccessibleName(name + QStringLiteral(": ") + m_subject);
    }
    // Disabling the focused button would send the focus on to the next
    // control without a word; it stays until the focus moves on, its new
    // name said.
    setEnabled(enabled || hasFocus());
}
