#include "views/widgets/CountLine.h"

#include "views/widgets/CountBadge.h"

#include <QHBoxLayout>
#include <QLabel>

CountLine::CountLine(const QString& one, const QString& many, QLabel* caption, int spacing, QWidget* parent)
    : ReadableBlock(parent), m_badge(new CountBadge(this)), m_caption(caption), m_one(one), m_many(many)
{
    setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    row->addWidget(m_caption, 0, Qt::AlignVCenter);
    setCount(0);
}

void CountLine::setCount(qlonglong count)
{
    m_badge->setCount(count);
    const QString name = QString::number(count) + QLatin1Char(' ') + (count == 1 ? m_one : m_many);
    // Qt tells a reader of every name set, the same one too: the journal
    // sets its count at each key typed in its search and at each sort.
    if (name != accessibleName()) {
        setAccessibleName(name);
    }
}
