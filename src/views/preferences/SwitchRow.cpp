/*
 * Builds a row with the title and its detail stacked on the left and the toggle on the right, then
 * turns a left click released inside the row into a click on the toggle, so the whole row acts as
 * the switch's label.
 */
#include "views/preferences/SwitchRow.h"

#include "utilities/AppColors.h"
#include "views/preferences/PreferencesStyle.h"
#include "views/widgets/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

// The toggle is made in the initializer, so toggle() is never null, even during the layout below.
SwitchRow::SwitchRow(const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent), m_toggle(new ToggleSwitch(AppColors::accent().toQColor(), this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* labels = new QVBoxLayout();
    labels->setSpacing(2);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(PreferencesStyle::font(this, 14, QFont::Medium));
    labels->addWidget(titleLabel);
    labels->addWidget(PreferencesStyle::secondaryText(detail, 11, this));
    // Stretch 1 gives the labels all spare width, which keeps the switch pinned to the right edge.
    row->addLayout(labels, 1);
    // Top alignment keeps the switch level with the title when the detail wraps onto several
    // lines.
    row->addWidget(m_toggle, 0, Qt::AlignTop);
    m_toggle->setAccessibleName(title);
    // What the line under the title explains, heard with the switch.
    m_toggle->setAccessibleDescription(detail);
}

void SwitchRow::mousePressEvent(QMouseEvent* event)
{
    // Taken, so the release comes here too.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void SwitchRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a release still inside the row counts, so pressing and dragging off the row cancels, as
    // on a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_toggle->click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
