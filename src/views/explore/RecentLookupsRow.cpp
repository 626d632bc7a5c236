#include "views/explore/RecentLookupsRow.h"

#include "views/card/DefinitionStyle.h"
#include "views/explore/ExploreParts.h"
#include "views/widgets/FocusRing.h"
#include "views/widgets/GradientPainter.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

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
        setObjectName(QStringLiteral("recentChip"));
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
}

void RecentLookupsRow::setRecents(const QStringList& recents, QWidget* tabBefore)
{
    if (m_built && recents == m_shown) {
        return;
    }
    m_built = true;
    m_shown = recents;
    if (QLayout* old = layout()) {
        while (QLayoutItem* item = old->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                // Later: a chip's cross may still be in its click handler.
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        delete old;
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 8, 20, 8);
    row->setSpacing(6);
    QLabel* label = DefinitionStyle::plainLabel(tr("Recent:"), DefinitionStyle::font(11, QFont::DemiBold),
                                                SystemColors::readableText(SystemColors::secondary(this), this));
    row->addWidget(label);
    QWidget* previous = tabBefore;
    for (const QString& word : recents) {
        auto* chip = new RecentChip(
            word, [this, word] { emit lookupRequested(word); },
            [this, word] { emit removeRequested(word); });
        row->addWidget(chip);
        QWidget::setTabOrder(previous, chip);
        previous = chip->findChild<QWidget*>(QStringLiteral("recentChipRemove"));
        QWidget::setTabOrder(chip, previous);
    }
    row->addStretch(1);
}
