#include "views/welcome/WelcomeWatchStep.h"

#include "views/welcome/WelcomeFocusLabel.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>

// Draws the illustration scaled to fit its frame, keeping its proportions,
// with a faint rounded border around it.
class WelcomeWatchStep::Picture : public QWidget
{
public:
    explicit Picture(QWidget* parent) : QWidget(parent), m_renderer(QString::fromLatin1(pictureResource), this)
    {
        setAccessibleName(QStringLiteral("YouTube Watch: word cards and caption lookups"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSizeF naturalSize() const
    {
        const QSizeF size = m_renderer.defaultSize();
        return size.isEmpty() ? QSizeF(16, 10) : size;
    }

    // Width follows the frame; height is what the picture needs at that width,
    // up to the cap.
    void fitTo(int width, int maxHeight)
    {
        const QSizeF natural = naturalSize();
        const int needed = int(width * natural.height() / natural.width());
        setFixedHeight(std::min(needed, maxHeight));
    }

    QRectF drawnRect() const
    {
        QSizeF size = naturalSize();
        size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
        QRectF area(QPointF(0, 0), size);
        area.moveCenter(QRectF(rect()).center());
        area.moveTop(0);
        return area;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const QRectF area = drawnRect();
        if (m_renderer.isValid()) {
            m_renderer.render(&painter, area);
        }
        painter.setPen(QPen(QColor(0, 0, 0, int(255 * 0.08)), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    }

private:
    QSvgRenderer m_renderer;
};

namespace {
// A line of the step's text. On a short window the lines may lie below what
// the flow shows, with nothing else on the step for the keyboard to reach:
// each line is a keyboard stop, so Tab scrolls it into view and a screen
// reader reads it as it comes.
QWidget* bullet(const QString& text, QWidget* parent)
{
    const QMargins ring = WelcomeFocusLabel::ringRoom;
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8 - ring.left());
    auto* dot = new QLabel(line);
    Symbols::apply(dot, "circle.fill"_sym, 5, SystemColors::secondary(parent));
    dot->setContentsMargins(0, 6 + ring.top(), 0, 0);
    row->addWidget(dot, 0, Qt::AlignTop);
    auto* label = new WelcomeFocusLabel(text, line);
    // The line keeps the whole width of the row for its text, so it wraps
    // where it would without the ring; a line that runs to the row's end
    // meets the ring there.
    label->setContentsMargins(ring.left(), ring.top(), 0, ring.bottom());
    label->setObjectName(QStringLiteral("watchBullet"));
    label->setWordWrap(true);
    label->setFocusPolicy(Qt::TabFocus);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SystemColors::secondary(parent));
    label->setPalette(palette);
    row->addWidget(label, 1);
    return line;
}
} // namespace

WelcomeWatchStep::WelcomeWatchStep(QWidget* parent) : QWidget(parent), m_picture(new Picture(this))
{
    // The lines keep room around their text for the focus ring; the
    // spacings give it back, so the text sits where it would without.
    const QMargins ring = WelcomeFocusLabel::ringRoom;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10 - ring.top());
    column->addWidget(m_picture);
    auto* bullets = new QVBoxLayout();
    bullets->setSpacing(8 - ring.top() - ring.bottom());
    bullets->addWidget(bullet(QStringLiteral("Small word card popup automatically based on your English level"), this));
    bullets->addWidget(bullet(QStringLiteral("Click the word in captions for a full definition panel"), this));
    column->addLayout(bullets);
    column->addStretch();
}

int WelcomeWatchStep::pictureMaxHeight(int offeredHeight)
{
    return std::max(offeredHeight - 76, 260);
}

QRect WelcomeWatchStep::pictureRect() const
{
    return m_picture->drawnRect().translated(m_picture->pos()).toAlignedRect();
}

void WelcomeWatchStep::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_picture->fitTo(width(), pictureMaxHeight(height()));
}
