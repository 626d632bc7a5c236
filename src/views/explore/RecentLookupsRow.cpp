#include "views/explore/RecentLookupsRow.h"

#include "views/card/DefinitionStyle.h"
#include "views/explore/ExploreParts.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/widgets/FocusRing.h"
#include "views/widgets/GradientPainter.h"
#include "views/widgets/RowsByWord.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {

// One recent lookup: a tap on the chip opens its tab, a tap on its cross
// removes it from the recents. A button to the keyboard and a screen reader:
// a Tab stop named by its word, opened with Return or Space.
class RecentChip : public QAbstractButton
{
public:
    RecentChip(const QString& word, std::function<void()> onTap, std::function<void()> onRemove)
    {
        // Its label says its word, which is its name already.
        AccessibleRoles::markLabelledButton(this);
        setObjectName(QStringLiteral("recentChip"));
        setProperty("word", word);
        setAccessibleName(word);
        setFocusPolicy(Qt::TabFocus);
        pointingHandCursor(this);
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
            if (onTap) {
                onTap();
            }
        });
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 5, 10, 5);
        row->setSpacing(4);
        auto* label = new QLabel(word);
        label->setObjectName(QStringLiteral("recentChipWord"));
        label->setTextFormat(Qt::PlainText);
        label->setFont(DefinitionStyle::font(12));
        // Inside a button a label would draw in the button-text role.
        label->setForegroundRole(QPalette::WindowText);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label);
        auto* remove = ExploreParts::symbolButton("xmark.circle.fill"_sym, 9,
                                    SystemColors::withOpacity(SystemColors::secondary(this), 0.5));
        remove->setObjectName(QStringLiteral("recentChipRemove"));
        remove->setToolTip(QObject::tr("Remove from recent lookups"));
        remove->setAccessibleName(QObject::tr("Remove %1 from recent lookups").arg(word));
        remove->setFocusPolicy(Qt::TabFocus);
        remove->setStyleSheet(FocusRing::bareToolButtonStyleSheet(palette(), 4));
        connect(remove, &QToolButton::clicked, this, [onRemove] { onRemove(); });
        row->addWidget(remove);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        GradientPainter::fillRoundedRect(painter, QRectF(rect()), 6, AppGradients::brandWash());
        if (hasFocus()) {
            FocusRing::paint(painter, QRectF(rect()), 6, palette());
        }
    }
};
} // namespace

RecentLookupsRow::RecentLookupsRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recentLookupsRow"));
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 8, 20, 8);
    row->setSpacing(6);
    row->addWidget(
        DefinitionStyle::plainLabel(tr("Recent:"), DefinitionStyle::font(11, QFont::DemiBold),
                                    SystemColors::readableText(SystemColors::secondary(this), this)));
    row->addStretch(1);
}

void RecentLookupsRow::setRecents(const QStringList& recents, QWidget* tabBefore)
{
    if (m_built && recents == m_shown) {
        return;
    }
    m_built = true;
    m_shown = recents;
    auto* row = static_cast<QHBoxLayout*>(layout());

    const QList<QWidget*> before = m_chips;
    const RowsByWord::Rows now = RowsByWord::follow(before, recents, [this](const QString& word) -> QWidget* {
        return new RecentChip(
            word, [this, word] { emit lookupRequested(word); }, [this, word] { emit removeRequested(word); });
    });
    const QList<QWidget*>& chips = now.rows;
    for (QWidget* chip : before) {
        row->removeWidget(chip);
    }
    QWidget* previous = tabBefore;
    for (qsizetype i = 0; i < chips.size(); ++i) {
        QWidget* chip = chips.at(i);
        row->insertWidget(int(i) + 1, chip); // after "Recent:"
        // Shown now, not once the layout gets to it: the keyboard may be
        // handed to it at once.
        chip->show();
        QWidget::setTabOrder(previous, chip);
        previous = chip->findChild<QWidget*>(QStringLiteral("recentChipRemove"));
        QWidget::setTabOrder(chip, previous);
    }
    m_chips = chips;

    // The keyboard on a chip that goes stays in the row, or goes back to the
    // stop before it when no chip is left.
    RowsByWord::keepPlace(before, now, tabBefore);
    for (QWidget* chip : now.gone) {
        // Later: a chip's cross may still be in its click handler.
        chip->hide();
        chip->deleteLater();
    }
}

QWidget* RecentLookupsRow::chipFor(const QString& word) const
{
    for (QWidget* chip : m_chips) {
        if (chip->property("word").toString() == word) {
            return chip;
        }
    }
    return nullptr;
}
