/*
 * Draws one word card and loads its picture. The card paints either the picture, cut to the card's
 * proportions, or the entry's gradient; over that go a darkening shade on the lower half, then the
 * word, definition and optional reason stacked up from the bottom, then a brand border and a focus
 * ring. The picture is loaded on the card's first show. A cached file is decoded on a worker;
 * otherwise the picture service is asked, and the bytes are decoded before they are saved and
 * shown. Every load bumps m_loadRun, and every callback from an older run returns without effect.
 * m_redecodeRun guards a resize's larger re-decode the same way, and a cache clear empties the
 * card and queues a fresh load.
 */
#include "views/explore/WordOfTheDayCard.h"

#include "platform/UrlOpener.h"
#include "services/pictures/UnsplashImageService.h"
#include "services/pictures/WordImageCache.h"
#include "services/pictures/WordPictureDecoder.h"
#include "utilities/Log.h"
#include "utilities/WebAddress.h"
#include "views/card/DefinitionStyle.h"
#include "views/widgets/ActivitySpinner.h"
#include "views/widgets/FocusRing.h"
#include "views/widgets/GradientPainter.h"
#include "views/widgets/Symbols.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolButton>

namespace {
// Shared by the clip path, the border and the focus ring, so all three round alike.
constexpr double cornerRadius = 12;
// textInset is the text's left margin; twice it is taken off the card width for wrapping.
// textBottom lifts the lowest line off the bottom edge, lineGap separates blocks, and creditInset
// is the credit's right margin, also used when eliding the name.
constexpr int textInset = 16;
constexpr int textBottom = 20;
constexpr int lineGap = 5;
constexpr int creditInset = 10;

// Opacity runs 0 to 1 and is turned into the colour's alpha.
QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

QColor black(double opacity)
{
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}

// Up to maxLines lines of the text wrapped at the width, the last one elided
// when the text goes on.
QStringList wrappedLines(const QString& text, const QFont& font, double width, int maxLines)
{
    // Each line is laid out at the given width. On the last allowed line, if the text goes past
    // it, the whole remainder from that line's start is simplified and elided as one line. Every
    // other line is trimmed.
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        const int start = line.textStart();
        // With maxLines 1 and a definition too long for one line, the first line ends before the
        // text does, so the whole definition is elided into that line.
        if (lines.size() == maxLines - 1 && start + line.textLength() < text.size()) {
            lines.append(QFontMetricsF(font).elidedText(text.mid(start).simplified(), Qt::ElideRight, width));
        } else {
            lines.append(text.mid(start, line.textLength()).trimmed());
        }
    }
    layout.endLayout();
    return lines;
}

// Gives the reason text for the log. Any error other than noResults, including a value outside the
// switch, logs as "invalidResponse".
QString errorName(UnsplashError error)
{
    switch (error) {
    case UnsplashError::noResults:
        return QStringLiteral("noResults");
    case UnsplashError::invalidResponse:
        break;
    }
    return QStringLiteral("invalidResponse");
}
} // namespace

// The card's size is fixed from the start, and a tap calls onTap only when one was given.
WordOfTheDayCard::WordOfTheDayCard(DailyWordEntry entry, Pictures pictures, int width, int height,
                                   std::function<void()> onTap, std::function<void()> onDismiss,
                                   QWidget* parent)
    : QAbstractButton(parent), m_entry(std::move(entry)), m_pictures(pictures), m_onTap(std::move(onTap)),
      m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("wordCard"));
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap) {
            m_onTap();
        }
    });
    setAttribute(Qt::WA_Hover);
    setFixedSize(width, height);
    pointingHandCursor(this);

    // Centred by placeChildren; visible only while setLoading(true) holds.
    m_spinner = new ActivitySpinner(24, this);
    m_spinner->setColor(Qt::white);
    m_spinner->hide();

    // Hidden until the card is hovered or focused (updateRemoveButton).
    m_removeButton = new QToolButton(this);
    m_removeButton->setObjectName(QStringLiteral("removeCard"));
    m_removeButton->setAutoRaise(true);
    m_removeButton->setFixedSize(32, 32);
    m_removeButton->setIconSize(QSize(22, 22));
    m_removeButton->setStyleSheet(FocusRing::bareToolButtonStyleSheet(palette(), 16));
    Symbols::apply(m_removeButton, "xmark.circle.fill"_sym, 22, white(0.9));
    m_removeButton->setToolTip(tr("Remove this card"));
    m_removeButton->setFocusPolicy(Qt::TabFocus);
    // Lets eventFilter notice the button gaining or losing focus, which the card's own focus
    // events miss.
    m_removeButton->installEventFilter(this);
    pointingHandCursor(m_removeButton);
    m_removeButton->hide();
    connect(m_removeButton, &QToolButton::clicked, this, [this] {
        if (m_onDismiss) {
            m_onDismiss();
        }
    });

    m_credit = new QLabel(this);
    m_credit->setObjectName(QStringLiteral("creditLine"));
    m_credit->setTextFormat(Qt::RichText);
    // Qt opens no link itself; linkActivated below passes on only addresses that parseWebAddress
    // accepts.
    m_credit->setOpenExternalLinks(false);
    m_credit->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_credit->setFont(DefinitionStyle::font(8));
    m_credit->hide();
    connect(m_credit, &QLabel::linkActivated, this, [this](const QString& link) {
        // Links from the network are followed only to web pages.
        if (const std::optional<QUrl> url = parseWebAddress(link); url && m_pictures.creditLinks) {
            m_pictures.creditLinks->open(*url);
        }
    });

    // On a cache clear the picture, the reduced flag and the credit go at once, and the gradient
    // shows. The reload is queued, so it starts after this handler returns.
    connect(m_pictures.cache, &WordImageCache::wordImageCacheDidClear, this, [this] {
        m_image = QImage();
        m_scaled = QPixmap();
        m_pictureReduced = false;
        m_attribution.reset();
        updateCredit();
        update();
        QMetaObject::invokeMethod(this, &WordOfTheDayCard::loadImage, Qt::QueuedConnection);
    });
    // Needs m_removeButton, so it comes after the button is made.
    updateNames();
    placeChildren();
}

void WordOfTheDayCard::setKind(const QString& kind)
{
    m_kind = kind;
    updateNames();
}

void WordOfTheDayCard::updateNames()
{
    // The word as the card shows it, then what kind of card it is.
    const QString word = m_entry.word.toLower();
    // For example "serendipity, word of the day"; the description is the definition, followed by
    // the reason after a space when there is one.
    setAccessibleName(m_kind.isEmpty() ? word : word + QStringLiteral(", ") + m_kind);
    setAccessibleDescription(m_entry.why && !m_entry.why->isEmpty()
                                 ? m_entry.definition + QLatin1Char(' ') + *m_entry.why
                                 : m_entry.definition);
    m_removeButton->setAccessibleName(tr("Remove %1").arg(word));
}

WordOfTheDayCard::TextSizes WordOfTheDayCard::textSizes(double width)
{
    // Word 6.5%, definition 3.8% and reason 2.6% of the width, each clamped. At 300 px this gives
    // 19.5, 11.4 and 8 (7.8 raised to the floor); at 560 px, 26, 14 and 10.
    return {qMin(qMax(width * 0.065, 18.0), 26.0), qMin(qMax(width * 0.038, 11.0), 14.0),
            qMin(qMax(width * 0.026, 8.0), 10.0)};
}

void WordOfTheDayCard::setEntry(const DailyWordEntry& entry)
{
    // Compared exactly, so a change of case alone counts as a new word and reloads the picture.
    const bool newWord = entry.word != m_entry.word;
    m_entry = entry;
    updateNames();
    update();
    // Before the first show no load has run, and showEvent will load the new word then.
    if (newWord && m_loadedOnce) {
        m_image = QImage();
        m_scaled = QPixmap();
        m_attribution.reset();
        updateCredit();
        loadImage();
    }
}

void WordOfTheDayCard::setCardSize(int width, int height)
{
    // Skips setFixedSize when nothing changed, which spares resizeEvent's dropped pixmap and
    // possible re-decode.
    if (size() != QSize(width, height)) {
        setFixedSize(width, height);
    }
}

void WordOfTheDayCard::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    // Loads only once; later shows keep whatever picture or gradient is there.
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        loadImage();
    }
}

void WordOfTheDayCard::loadImage()
{
    const QString word = m_entry.word;
    // Every callback of this load checks this number against m_loadRun.
    const quint64 run = ++m_loadRun;
    // Goes straight to the network, without reading the file.
    if (!WordImageCache::holdsEntryFor(word)) {
        // The picture under the word's file name was kept for another word.
        fetchImage(word, run);
        return;
    }
    // Decoded on a worker: even a picture within the limits takes a while
    // to decode, and several cards show at once.
    WordPictureDecoder::decodeFileLater(
        WordImageCache::fileURL(word), WordImageCache::maxPictureFileBytes, coverSize(), this,
        [this, word, run](std::optional<WordPictureDecoder::Picture> cached) {
            if (run != m_loadRun) {
                return;
            }
            if (cached) {
                setPicture(*cached, WordImageCache::loadAttribution(word));
                return;
            }
            fetchImage(word, run);
        });
}

void WordOfTheDayCard::fetchImage(const QString& word, quint64 run)
{
    const QStringList terms = m_entry.searchTerms;
    // While the service is holding back after a recent failure, the spinner is turned off and
    // nothing is asked.
    if (m_pictures.service->isFetchWaiting(terms)) {
        // It failed a short while ago: the gradient stays, and as nothing is
        // asked nothing is logged.
        setLoading(false);
        return;
    }
    setLoading(true);
    m_pictures.service->fetchImage(
        terms,
        [this, word, terms, run](UnsplashImageResult result) {
            if (run != m_loadRun) {
                // A newer load (another word, or the cache was cleared) decides.
                return;
            }
            if (!result) {
                fetchFailed(errorName(result.error()));
                return;
            }
            const UnsplashImage picture = result.value();
            // Decoded before anything is kept: bytes that are no picture would
            // otherwise be cached (and fetched again at every showing) and
            // their credit drawn over the gradient.
            WordPictureDecoder::decodeLater(
                picture.bytes, coverSize(), this,
                [this, word, terms, run, picture](std::optional<WordPictureDecoder::Picture> decoded) {
                    // Reported to the service even when this run is stale, since the bytes are
                    // unusable either way.
                    if (!decoded) {
                        // No picture, whichever load of the card is current now.
                        m_pictures.service->fetchedPictureUnusable(terms);
                    }
                    if (run != m_loadRun) {
                        return;
                    }
                    if (!decoded) {
                        fetchFailed(errorName(UnsplashError::invalidResponse));
                        return;
                    }
                    // A failed save is only logged; the picture still shows for this showing.
                    if (!WordImageCache::save(picture.bytes, word, picture.attribution)) {
                        Log::line(QStringLiteral("Quillomarch: could not cache the picture for '") + word +
                                  QStringLiteral("'"));
                    }
                    setPicture(*decoded, picture.attribution);
                    setLoading(false);
                });
        },
        this);
}

QSize WordOfTheDayCard::coverSize() const
{
    // In device pixels: a 280×207 card at ratio 2 needs 560×414.
    return size() * devicePixelRatioF();
}

void WordOfTheDayCard::fetchFailed(const QString& reason)
{
    Log::line(QStringLiteral("Quillomarch: image fetch failed for '") + m_entry.word + QStringLiteral("': ") +
              reason);
    setLoading(false);
}

void WordOfTheDayCard::setLoading(bool loading)
{
    m_isLoading = loading;
    m_spinner->setVisible(loading);
}

void WordOfTheDayCard::setPicture(const WordPictureDecoder::Picture& picture,
                                  std::optional<UnsplashAttribution> attribution)
{
    // Bumping m_redecodeRun drops any pending resize re-decode of the previous picture. m_scaled
    // is cleared so the next paint rebuilds it.
    m_image = picture.image;
    m_pictureReduced = picture.reduced;
    ++m_redecodeRun;
    m_scaled = QPixmap();
    m_attribution = std::move(attribution);
    updateCredit();
    update();
}

void WordOfTheDayCard::updateCredit()
{
    // The credit shows only when both addresses parse as web addresses; otherwise it is hidden and
    // nothing else changes.
    if (!m_attribution || !parseWebAddress(m_attribution->photographerProfileURL) ||
        !parseWebAddress(m_attribution->unsplashURL)) {
        m_credit->hide();
        return;
    }
    const QString style = QStringLiteral("color: rgba(255, 255, 255, 55%);");
    // Every inserted piece is HTML-escaped, and the one style string colours both links and the
    // span.
    m_credit->setText(
        QStringLiteral("<span style=\"%1\"><a href=\"%2\" style=\"%1 text-decoration: none;\">%3</a>%4"
                       "<a href=\"%5\" style=\"%1\">%6</a></span>")
            .arg(style, m_attribution->photographerProfileURL.toHtmlEscaped(),
                 (tr("Photo by ") + creditName()).toHtmlEscaped(), tr(" on ").toHtmlEscaped(),
                 m_attribution->unsplashURL.toHtmlEscaped(), tr("Unsplash").toHtmlEscaped()));
    m_credit->adjustSize();
    m_credit->show();
    placeChildren();
}

QString WordOfTheDayCard::creditName() const
{
    // The name gives way, never the link to the service: the line keeps
    // within the card, 10 px from either edge, with a slack of two pixels
    // for the difference between the label's text layout and these metrics.
    const QFontMetricsF metrics(m_credit->font());
    // Measures the fixed words around the name. If they measure 100 px on a 280 px card, room is
    // 280 − 20 − 100 − 2 = 158 px for the name.
    const double fixed = metrics.horizontalAdvance(tr("Photo by ") + tr(" on ") + tr("Unsplash"));
    const double room = width() - 2 * creditInset - fixed - 2;
    // qMax keeps a very narrow card from asking for a negative width.
    return metrics.elidedText(m_attribution->photographerName.simplified(), Qt::ElideRight, qMax(0.0, room));
}

void WordOfTheDayCard::placeChildren()
{
    // Spinner centred; remove button at 10,10; credit at the bottom right, 10 px in and 6 px up.
    // raise keeps the remove button above the other children.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    m_removeButton->move(10, 10);
    m_credit->adjustSize();
    m_credit->move(width() - creditInset - m_credit->width(), height() - 6 - m_credit->height());
    m_removeButton->raise();
}

void WordOfTheDayCard::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // The scaled pixmap is sized for the old card and is rebuilt on the next paint.
    m_scaled = QPixmap();
    // The credit's name is elided to the width.
    updateCredit();
    placeChildren();
    // A picture decoded for a smaller card is read again at the new size;
    // meanwhile the smaller one is drawn enlarged.
    const QSize needed = coverSize();
    // Re-decodes only a picture that the decoder reduced and that is now smaller than needed. A
    // full-size picture or a big enough reduction is simply scaled.
    if (!m_pictureReduced || (m_image.width() >= needed.width() && m_image.height() >= needed.height())) {
        return;
    }
    // The captured numbers let a newer load, a newer resize or a setPicture discard this result.
    const quint64 run = m_loadRun;
    const quint64 redecode = ++m_redecodeRun;
    WordPictureDecoder::decodeFileLater(
        WordImageCache::fileURL(m_entry.word), WordImageCache::maxPictureFileBytes, needed, this,
        [this, run, redecode](std::optional<WordPictureDecoder::Picture> larger) {
            // Only the latest size counts, and only for the picture still shown.
            if (!larger || run != m_loadRun || redecode != m_redecodeRun || m_image.isNull()) {
                return;
            }
            m_image = larger->image;
            m_pictureReduced = larger->reduced;
            m_scaled = QPixmap();
            update();
        });
}

void WordOfTheDayCard::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_isHovered = true;
    updateRemoveButton();
}

void WordOfTheDayCard::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_isHovered = false;
    updateRemoveButton();
}

void WordOfTheDayCard::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    updateRemoveButton();
    update();
}

void WordOfTheDayCard::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    updateRemoveButton();
    update();
}

bool WordOfTheDayCard::eventFilter(QObject* watched, QEvent* event)
{
    // Queued so the check runs after focus has settled on its new widget.
    if (watched == m_removeButton && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // After the focus has moved, so the widget that has it now is known.
        QMetaObject::invokeMethod(this, &WordOfTheDayCard::updateRemoveButton, Qt::QueuedConnection);
    }
    return QAbstractButton::eventFilter(watched, event);
}

void WordOfTheDayCard::updateRemoveButton()
{
    // Stays visible as Tab moves from the card to its button, because either one holding focus
    // counts.
    m_removeButton->setVisible(m_isHovered || hasFocus() || m_removeButton->hasFocus());
}

QList<WordOfTheDayCard::TextBlock> WordOfTheDayCard::textBlocks() const
{
    // Sizes come from the current width, so text grows with the card.
    const TextSizes sizes = textSizes(width());
    const double textWidth = width() - 2 * textInset;
    const bool hasReason = m_entry.why && !m_entry.why->isEmpty();
    QList<TextBlock> blocks;

    TextBlock word;
    word.font = DefinitionStyle::font(qRound(sizes.word), QFont::Bold, DefinitionStyle::Face::rounded);
    // The word always takes one line, lower-cased and elided to the text width.
    word.lines = {QFontMetricsF(word.font).elidedText(m_entry.word.toLower(), Qt::ElideRight, textWidth)};
    word.color = white(1);
    word.shadow = black(0.6);
    blocks.append(word);

    TextBlock definition;
    definition.font = DefinitionStyle::font(qRound(sizes.definition), QFont::Medium);
    // A reason that is present takes the second line, even when it is empty and not drawn.
    definition.lines = wrappedLines(m_entry.definition, definition.font, textWidth, m_entry.why ? 1 : 2);
    definition.color = white(0.92);
    definition.shadow = black(0.5);
    blocks.append(definition);

    // The reason block is added only when non-empty; it takes up to two lines, with 2 extra px
    // above it.
    if (hasReason) {
        TextBlock reason;
        reason.font =
            DefinitionStyle::font(qRound(sizes.reason), QFont::Normal, DefinitionStyle::Face::serif, true);
        reason.lines = wrappedLines(*m_entry.why, reason.font, textWidth, 2);
        reason.color = white(0.72);
        reason.shadow = black(0.35);
        reason.gapAbove = 2;
        blocks.append(reason);
    }
    return blocks;
}

QStringList WordOfTheDayCard::drawnLines() const
{
    QStringList lines;
    // In drawing order: the word, then the definition, then the reason.
    for (const TextBlock& block : textBlocks()) {
        lines.append(block.lines);
    }
    return lines;
}

void WordOfTheDayCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(rect());
    QPainterPath shape;
    shape.addRoundedRect(area, cornerRadius, cornerRadius);
    painter.save();
    // Clipping rounds the picture, gradient, shade and text to the card's corners.
    painter.setClipPath(shape);

    if (!m_image.isNull()) {
        // Built once per picture and size; setPicture, resize and re-decode clear it.
        if (m_scaled.isNull()) {
            const qreal ratio = devicePixelRatioF();
            const QSize target = size() * ratio;
            // Cut to the card's proportions first, then scaled: scaling the
            // whole of a long, thin picture to cover the card could make an
            // image of gigabytes.
            const double scale = qMax(double(target.width()) / m_image.width(),
                                      double(target.height()) / m_image.height());
            const QSizeF cut(target.width() / scale, target.height() / scale);
            const QRect crop = QRectF(QPointF((m_image.width() - cut.width()) / 2,
                                              (m_image.height() - cut.height()) / 2),
                                      cut)
                                   .toAlignedRect() &
                               m_image.rect();
            m_scaled = QPixmap::fromImage(
                m_image.copy(crop).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_scaled.setDevicePixelRatio(ratio);
        }
        painter.drawPixmap(0, 0, m_scaled);
    } else {
        QLinearGradient gradient(area.topLeft(), area.bottomRight());
        const QList<BrandColor>& colors = m_entry.gradient;
        for (qsizetype i = 0; i < colors.size(); ++i) {
            // Stops are spread evenly along the diagonal: three colours sit at 0, 0.5 and 1, and a
            // single colour at 0 fills the card plainly.
            gradient.setColorAt(colors.size() > 1 ? double(i) / double(colors.size() - 1) : 0,
                                colors.at(i).toQColor());
        }
        painter.fillRect(area, gradient);
    }

    // Only the lower half darkens, to 75% black at the bottom, behind the text.
    QLinearGradient shade(QPointF(0, area.height() / 2), QPointF(0, area.height()));
    shade.setColorAt(0, black(0));
    shade.setColorAt(1, black(0.75));
    painter.fillRect(area, shade);

    // The text block grows upwards from 20 px above the bottom edge.
    const QList<TextBlock> blocks = textBlocks();
    // Blocks are placed from the last upwards. Each block's top is y minus its line count times
    // the font height, then y drops by lineGap plus the block's gapAbove before the block above
    // it.
    double y = area.height() - textBottom;
    QList<QPair<double, const TextBlock*>> placed;
    for (qsizetype b = blocks.size() - 1; b >= 0; --b) {
        const TextBlock& block = blocks.at(b);
        const QFontMetricsF metrics(block.font);
        y -= metrics.height() * double(block.lines.size());
        placed.prepend({y, &block});
        y -= lineGap + block.gapAbove;
    }
    for (const auto& [top, block] : placed) {
        const QFontMetricsF metrics(block->font);
        painter.setFont(block->font);
        double lineTop = top;
        for (const QString& line : block->lines) {
            const QPointF baseline(textInset, lineTop + metrics.ascent());
            // A darker copy one pixel lower serves as the text's shadow.
            painter.setPen(block->shadow);
            painter.drawText(baseline + QPointF(0, 1), line);
            painter.setPen(block->color);
            painter.drawText(baseline, line);
            lineTop += metrics.height();
        }
    }
    // Removes the clip so the border and focus ring draw over the full rounded edge.
    painter.restore();

    painter.setOpacity(0.4);
    QPen border(QBrush(AppGradients::brand().toQGradient(area)), 1);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the one-pixel stroke on pixel centres, inside the card.
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    if (hasFocus()) {
        // The focus ring is drawn at full opacity, unlike the 40% border.
        painter.setOpacity(1);
        FocusRing::paint(painter, area, cornerRadius, palette());
    }
}
