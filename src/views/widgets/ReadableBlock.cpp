#include "views/widgets/ReadableBlock.h"

#include "views/widgets/FocusRing.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>

ReadableBlock::ReadableBlock(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

ReadableBlock* ReadableBlock::neighbour(bool next) const
{
    for (QWidget* w = next ? nextInFocusChain() : previousInFocusChain(); w && w != this;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w->isWindow()) {
            // The chain runs through the window at its end: no wrapping round.
            return nullptr;
        }
        auto* block = qobject_cast<ReadableBlock*>(w);
        if (block && block->isVisibleTo(window()) && block->isEnabled() &&
            block->focusPolicy() != Qt::NoFocus) {
            return block;
        }
    }
    return nullptr;
}

void ReadableBlock::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) &&
        event->modifiers() == Qt::NoModifier) {
        if (ReadableBlock* target = neighbour(event->key() == Qt::Key_Down)) {
            target->setFocus(event->key() == Qt::Key_Down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            // A scroll area brings into view what Tab reaches, not what a key hands the focus to.
            for (QWidget* up = target->parentWidget(); up; up = up->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(up)) {
                    area->ensureWidgetVisible(target, 0, 0);
                }
            }
        }
        // At either end the keyboard stays: the key does nothing else here.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReadableBlock::paintEvent(QPaintEvent*)
{
    if (!hasFocus()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    FocusRing::paint(painter, QRectF(rect()), 6, palette());
}

void ReadableBlock::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void ReadableBlock::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}
