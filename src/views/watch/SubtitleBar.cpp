#include "views/watch/SubtitleBar.h"

#include "utilities/AppColors.h"
#include "views/card/DefinitionStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int wordPadding = 2;
constexpr double wordRadius = 4;

QFont wordFont()
{
    return DefinitionStyle::font(22, QFont::Medium);
}

QString escapedMnemonic(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
} // namespace

SubtitleWordButton::SubtitleWordButton(const QString& word, bool highlighted, QWidget* parent)
    : QAbstractButton(parent), m_word(word), m_highlighted(highlighted)
{
    setObjectName(QStringLiteral("subtitleWord"));
    // The text is for accessibility; painting uses the word itself.
    setText(escapedMnemonic(word));
    setAccessibleName(word);
    setFont(wordFont());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize SubtitleWordButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_word) + 2 * wordPadding + 2, metrics.height() + 2 * wordPadding);
}

QSize SubtitleWordButton::minimumSizeHint() const
{
    // A long line squeezes its words (elided) rather than leave the video.
    const QFontMetrics metrics(font());
    return QSize(
        std::min(sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("W…")) + 2 * wordPadding),
        sizeHint().height());
}

void SubtitleWordButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_highlighted) {
        // The glow: vibrant at 0.45, spread by a few widening rings.
        QColor glow = AppColors::vibrant().withOpacity(0.45).toQColor();
        for (int ring = 3; ring >= 1; --ring) {
            glow.setAlphaF(float(0.45 / (ring * 2.5)));
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            painter.drawRoundedRect(box.adjusted(-ring * 0.5, -ring * 0.5, ring * 0.5, ring * 0.5),
                                    wordRadius + ring, wordRadius + ring);
        }
        painter.setBrush(AppColors::vibrant().withOpacity(0.55).toQColor());
        painter.drawRoundedRect(box, wordRadius, wordRadius);
    }
    const QRectF textRect = QRectF(rect()).adjusted(wordPadding, wordPadding, -wordPadding, -wordPadding);
    const QString shown = fontMetrics().elidedText(m_word, Qt::ElideRight, int(textRect.width()) + 1);
    painter.setFont(font());
    painter.setPen(QColor::fromRgbF(0, 0, 0, 0.8f));
    painter.drawText(textRect.translated(0, 1), Qt::AlignCenter, shown);
    painter.setPen(Qt::white);
    painter.drawText(textRect, Qt::AlignCenter, shown);
}

SubtitleBar::SubtitleBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("subtitleBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(24, 14, 24, 14);
    m_row->setSpacing(4);
    m_row->setSizeConstraint(QLayout::SetDefaultConstraint);
}

void SubtitleBar::setLine(const QString& text, const CaptionWords::Learner& learner)
{
    const QStringList words = CaptionWords::split(text);
    QList<bool> verdicts;
    verdicts.reserve(words.size());
    for (const QString& word : words)
        verdicts.append(CaptionWords::isWorthLearning(CaptionWords::token(word), learner));
    if (text == m_text && verdicts == m_verdicts)
        return;
    m_text = text;
    m_verdicts = verdicts;
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (qsizetype i = 0; i < words.size(); ++i) {
        auto* button = new SubtitleWordButton(words.at(i), verdicts.at(i), this);
        const QString cleaned = CaptionWords::cleaned(words.at(i));
        connect(button, &QAbstractButton::clicked, this, [this, cleaned] {
            if (!cleaned.isEmpty())
                emit wordClicked(cleaned);
        });
        m_row->addWidget(button);
        // Children added to a bar already on screen stay hidden unless shown.
        button->show();
        m_buttons.append(button);
    }
    updateGeometry();
}

void SubtitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.75f));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}
