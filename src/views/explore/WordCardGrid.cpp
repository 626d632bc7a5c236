#include "views/explore/WordCardGrid.h"

#include "views/card/CardShadow.h"
#include "views/explore/DailyWords.h"
#include "views/explore/WordOfTheDayCard.h"

#include <QPainter>
#include <QToolButton>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
constexpr int shadowRadius = 8;
constexpr int shadowOffset = 4;
constexpr double shadowOpacity = 0.3;
} // namespace

WordCardGrid::WordCardGrid(Arrangement arrangement, WordOfTheDayCard::Pictures pictures, int cardGap,
                           int cardVerticalSpacing, CardAction onTap, CardAction onDismiss, QWidget* parent)
    : QWidget(parent), m_arrangement(arrangement), m_pictures(pictures), m_cardGap(cardGap),
      m_cardVerticalSpacing(cardVerticalSpacing), m_onTap(std::move(onTap)), m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("wordCardGrid"));
    setFixedHeight(0);
}

int WordCardGrid::cardWidth(int areaWidth, int cardGap)
{
    return qMin(qMax(int(std::floor((areaWidth - 2 * sideInset - cardGap) / 2.0)), 200), maxCardWidth);
}

int WordCardGrid::rowStart(int areaWidth, int cardGap)
{
    return qMax(sideInset, (areaWidth - 2 * cardWidth(areaWidth, cardGap) - cardGap) / 2);
}

int WordCardGrid::gridHeight(int count, int cardVerticalSpacing)
{
    const int rows = (qMin(count, maxCards) + 1) / 2;
    return rows == 0 ? 0 : rows * cardHeight + (rows - 1) * cardVerticalSpacing;
}

void WordCardGrid::setCardKind(const QString& kind)
{
    m_cardKind = kind;
    for (WordOfTheDayCard* card : std::as_const(m_cards)) {
        card->setKind(kind);
    }
}

QList<WordOfTheDayCard*> WordCardGrid::cards() const
{
    return m_cards;
}

void WordCardGrid::setEntries(const QList<DailyWordEntry>& entries)
{
    QHash<QString, WordOfTheDayCard*> kept;
    for (WordOfTheDayCard* card : m_cards) {
        kept.insert(DailyWords::comparisonForm(card->entry().word), card);
    }
    QList<WordOfTheDayCard*> cards;
    const int width = cardWidth(this->width(), m_cardGap);
    for (const DailyWordEntry& entry : entries.mid(0, maxCards)) {
        const QString key = DailyWords::comparisonForm(entry.word);
        WordOfTheDayCard* card = kept.take(key);
        if (card) {
            card->setEntry(entry);
        } else {
            card = new WordOfTheDayCard(
                entry, m_pictures, width, cardHeight,
                [this, key] {
                    for (WordOfTheDayCard* c : std::as_const(m_cards)) {
                        if (DailyWords::comparisonForm(c->entry().word) == key && m_onTap) {
                            m_onTap(c->entry());
                            return;
                        }
                    }
                },
                [this, key] {
                    for (WordOfTheDayCard* c : std::as_const(m_cards)) {
                        if (DailyWords::comparisonForm(c->entry().word) == key && m_onDismiss) {
                            m_onDismiss(c->entry());
                            return;
                        }
                    }
                },
                this);
            card->setKind(m_cardKind);
        }
        cards.append(card);
    }
    // A card that goes while it holds its window's focus hands the focus on
    // before it goes: to where its word now stands elsewhere (a looked-up
    // word among the recent lookups), else to the card taking its place, so
    // the keyboard comes back to where the user was rather than to the
    // window's first control. Decided once, so a reader hears one move.
    qsizetype focusedPlace = -1;
    QWidget* focusTarget = nullptr;
    const QWidget* focus = window()->focusWidget();
    for (WordOfTheDayCard* gone : std::as_const(kept)) {
        if (focus && (focus == gone || gone->isAncestorOf(focus))) {
            focusedPlace = m_cards.indexOf(gone);
            if (m_focusElsewhere) {
                focusTarget = m_focusElsewhere(gone->entry());
            }
        }
    }
    m_cards = cards;
    // Cards made for a new list would come last in the window's Tab order:
    // each follows the one before it, its remove button in between, the
    // first the control they follow.
    QWidget* previous = m_tabFollows;
    for (WordOfTheDayCard* card : std::as_const(m_cards)) {
        if (previous) {
            QWidget::setTabOrder(previous, card);
        }
        QWidget::setTabOrder(card, card->removeButton());
        previous = card->removeButton();
    }
    setFixedHeight(m_arrangement == Arrangement::singleRow
                       ? (m_cards.isEmpty() ? 0 : cardHeight)
                       : gridHeight(int(m_cards.size()), m_cardVerticalSpacing));
    layoutCards();
    for (WordOfTheDayCard* card : std::as_const(m_cards)) {
        if (isVisible()) {
            card->show();
        }
    }
    // The focus moves before the gone card hides, which would otherwise pass
    // it down the window first.
    if (focusTarget) {
        focusTarget->setFocus(Qt::OtherFocusReason);
    } else if (focusedPlace >= 0 && !m_cards.isEmpty()) {
        m_cards.at(std::min(focusedPlace, m_cards.size() - 1))->setFocus(Qt::OtherFocusReason);
    }
    for (WordOfTheDayCard* gone : std::as_const(kept)) {
        // Later: its remove button may still be in its click handler.
        gone->hide();
        gone->deleteLater();
    }
    update();
}

void WordCardGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCards();
}

void WordCardGrid::layoutCards()
{
    const int w = cardWidth(width(), m_cardGap);
    const int start = rowStart(width(), m_cardGap);
    const int count = int(m_cards.size());
    for (int i = 0; i < count; ++i) {
        WordOfTheDayCard* card = m_cards.at(i);
        card->setCardSize(w, cardHeight);
        int x = start;
        int y = 0;
        if (m_arrangement == Arrangement::singleRow) {
            // A lone card sits between two flexible spaces.
            x = count == 1 ? (width() - w) / 2 : start + i * (w + m_cardGap);
        } else {
            const int row = i / 2;
            const bool lone = i == count - 1 && count % 2 == 1;
            y = row * (cardHeight + m_cardVerticalSpacing);
            if (lone && count > 1) {
                x = start + (w + m_cardGap) / 2;
            } else {
                x = start + (i % 2) * (w + m_cardGap);
            }
        }
        card->move(x, y);
    }
    update();
}

void WordCardGrid::paintEvent(QPaintEvent*)
{
    if (m_cards.isEmpty()) {
        return;
    }
    const QSize cardSize = m_cards.first()->size();
    const int margin = 2 * shadowRadius;
    const qreal ratio = devicePixelRatioF();
    if (m_shadow.isNull() || m_shadow.size() != (cardSize + QSize(2 * margin, 2 * margin)) * ratio) {
        const QSize pixels = (cardSize + QSize(2 * margin, 2 * margin)) * ratio;
        QImage alpha(pixels, QImage::Format_Alpha8);
        alpha.fill(0);
        {
            QPainter shape(&alpha);
            shape.setRenderHint(QPainter::Antialiasing);
            shape.scale(ratio, ratio);
            QPainterPath path;
            path.addRoundedRect(QRectF(QPointF(margin, margin), QSizeF(cardSize)), 12, 12);
            shape.fillPath(path, QColor(0, 0, 0, int(255 * shadowOpacity)));
        }
        // Three box passes of a third of the radius each come close to a soft shadow of that radius.
        CardShadow::blurAlpha(alpha, qMax(1, int(shadowRadius * ratio / 3)));
        m_shadow = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < pixels.height(); ++y) {
            const uchar* a = alpha.constScanLine(y);
            auto* out = reinterpret_cast<QRgb*>(m_shadow.scanLine(y));
            for (int x = 0; x < pixels.width(); ++x) {
                out[x] = qRgba(0, 0, 0, a[x]);
            }
        }
        m_shadow.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    for (const WordOfTheDayCard* card : std::as_const(m_cards)) {
        painter.drawImage(card->pos() + QPoint(-margin, -margin + shadowOffset), m_shadow);
    }
}
