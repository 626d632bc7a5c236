/*
 * Builds and paints the floating word card. setInputs stores the word, the dictionary result, the
 * loading flag and any error, fixes the size, and then rebuilds the whole content widget from
 * scratch. The static helpers derive the font sizes from the width, the headword, the part of
 * speech and a definition cut to 140 graphemes, so each can be checked without a widget. The card
 * paints its own rounded translucent shape, brand bar and gradient border. The content lets mouse
 * events through to the card, where m_drag tells a drag from a click, while the close button sits
 * outside the content and takes its own clicks.
 */
#include "views/watch/WatchAutoWordCard.h"

#include "services/dictionary/DictionaryService.h"
#include "utilities/AppColors.h"
#include "utilities/AppGradients.h"
#include "views/card/DefinitionStyle.h"
#include "views/watch/WatchPopupShadow.h"
#include "views/widgets/ActivitySpinner.h"
#include "views/widgets/Symbols.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr double cornerRadius = 16;
constexpr int conciseLimit = 140;

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

QColor bgDark(double opacity)
{
    return WatchPopupColors::darkFill(opacity);
}

QLabel* label(const QString& text, const QFont& font, const QColor& color)
{
    QLabel* l = DefinitionStyle::plainLabel(text, font, color);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QFont rounded(double size, QFont::Weight weight)
{
    return DefinitionStyle::font(size, weight);
}

// A close button drawn as the card's small circle with an "xmark".
class CardCloseButton : public QPushButton
{
public:
    CardCloseButton(QWidget* parent) : QPushButton(parent)
    {
        setObjectName(QStringLiteral("autoCardClose"));
        setFixedSize(24, 24);
        setToolTip(QStringLiteral("Close"));
        setAccessibleName(QStringLiteral("Close"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setProperty(Symbols::propertyName, QStringLiteral("xmark"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(white(0.08));
        painter.setPen(QPen(white(0.12), 0.5));
        painter.drawEllipse(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
        const QPixmap mark = Symbols::pixmap("xmark"_sym, 10, white(0.5), devicePixelRatioF());
        painter.drawPixmap(QPointF((width() - 10) / 2.0, (height() - 10) / 2.0), mark);
    }
};
} // namespace

WatchAutoWordCard::Metrics WatchAutoWordCard::metricsFor(double width)
{
    // Every size follows the width within fixed bounds. For a width of 300: title 17.4,
    // loadingTitle 14.79, body 11 (10.2 raised to the floor), small 8 (7.8 raised to the floor)
    // and smallSymbol 9.
    const double title = std::clamp(width * 0.058, 17.0, 24.0);
    const double small = std::clamp(width * 0.026, 8.0, 10.0);
    return {title, title * 0.85, std::clamp(width * 0.034, 11.0, 13.0), small, small + 1};
}

QString WatchAutoWordCard::displayHeadword(const QString& word, const std::optional<DictionaryResult>& result,
                                           Lemmatizer& lemmatizer)
{
    // A headword from the result wins, trimmed and lowercased. One that is blank after trimming
    // falls back to the lemma, as no result does.
    if (result) {
        const QString headword = result->word.trimmed();
        if (!headword.isEmpty())
            return headword.toLower();
    }
    return DictionaryService::englishLemmaForDisplay(word, lemmatizer);
}

std::optional<QString> WatchAutoWordCard::partOfSpeech(const std::optional<DictionaryResult>& result)
{
    // Only the first meaning is looked at. An empty part of speech there counts as none, and the
    // capsule is then left out.
    if (!result || result->meanings.empty() || result->meanings.front().partOfSpeech.isEmpty())
        return std::nullopt;
    return result->meanings.front().partOfSpeech;
}

QString WatchAutoWordCard::conciseLine(const std::optional<DictionaryResult>& result)
{
    if (!result || result->meanings.empty() || result->meanings.front().definitions.empty())
        return QString();
    const QString text = result->meanings.front().definitions.front().definition.trimmed();
    // Counted in characters as the reader sees them, not code units.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype cutAt = -1;
    // Each step reaches the end of one more grapheme, so count is the number of graphemes read so
    // far. At the 137th, cutAt remembers where it ends. The text is cut only once a 141st grapheme
    // turns up. Text of exactly 140 graphemes therefore comes back whole, while 141 comes back as
    // 137 graphemes and "…".
    while (graphemes.toNextBoundary() >= 0) {
        ++count;
        if (count == conciseLimit - 3)
            cutAt = graphemes.position();
        if (count > conciseLimit)
            return text.left(cutAt) + QStringLiteral("…");
    }
    return text;
}

WatchAutoWordCard::WatchAutoWordCard(Lemmatizer& lemmatizer, QWidget* parent)
    : QWidget(parent), m_lemmatizer(lemmatizer)
{
    setObjectName(QStringLiteral("autoWordCard"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // The close button is a direct child of the card, not of m_content, so rebuild never deletes
    // it and its clicks do not reach the card's mouse handlers.
    m_close = new CardCloseButton(this);
    connect(m_close, &QPushButton::clicked, this, &WatchAutoWordCard::closeRequested);
    if (parent)
        new WatchPopupShadow(this, cornerRadius, shadowLayers());
}

std::vector<CardShadow::Layer> WatchAutoWordCard::shadowLayers()
{
    // The glow is the accent colour at 8% alpha, layered after the black layer at half alpha.
    QColor glow = AppColors::accent().toQColor();
    glow.setAlphaF(0.08f);
    return {{QColor::fromRgbF(0, 0, 0, 0.5f), 24, 12}, {glow, 20, 0}};
}

void WatchAutoWordCard::setInputs(const Inputs& inputs, QSizeF size)
{
    m_inputs = inputs;
    // The size is fixed before rebuilding because rebuild reads width() for the metrics and rect()
    // for the content's geometry.
    setFixedSize(size.toSize());
    rebuild();
}

void WatchAutoWordCard::rebuild()
{
    // Deleting the old content deletes every label inside it. The stale pointers are cleared so
    // the accessible name and the getters never see a deleted label. m_headword is set again in
    // both branches below.
    delete m_content;
    m_definition = nullptr;
    m_error = nullptr;
    m_partOfSpeech = nullptr;
    const Metrics m = metricsFor(width());
    const QColor accent = AppColors::accent().toQColor();

    m_content = new QWidget(this);
    // The content is transparent for mouse events, together with its children, so a press anywhere
    // on the text reaches the card's own handlers.
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    // The right margin of 40 keeps the header clear of the close button, which is 24 wide and 10
    // from the right edge (34 in all).
    header->setContentsMargins(16, 12, 40, 0);
    header->setSpacing(5);
    auto* symbol = new QLabel;
    Symbols::apply(symbol, "captions.bubble.fill"_sym, int(std::lround(m.smallSymbol)),
                   AppGradients::brand());
    header->addWidget(symbol, 0, Qt::AlignVCenter);
    QFont headerFont = rounded(m.small, QFont::Bold);
    headerFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    header->addWidget(label(QStringLiteral("SUBTITLE"), headerFont, white(0.4)), 0, Qt::AlignVCenter);
    header->addStretch(1);
    column->addLayout(header);
    column->addSpacing(4);
    // The stretches here and after the block share the spare height, which keeps the block centred
    // between the header and the hint.
    column->addStretch(1);

    const QString headword = displayHeadword(m_inputs.word, m_inputs.result, m_lemmatizer);
    auto* block = new QWidget;
    auto* blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(16, 0, 16, 0);
    // While loading, the headword stands under "Looking up" in the accent colour. No definition,
    // error or part of speech is made in this state, so those pointers stay null.
    if (m_inputs.isLoading) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* spinner = new ActivitySpinner(16);
        spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(spinner, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(QStringLiteral("Looking up"), rounded(m.body, QFont::Medium), white(0.45)));
        m_headword = label(headword, rounded(m.loadingTitle, QFont::Bold), accent);
        texts->addWidget(m_headword);
        row->addLayout(texts, 1);
        blockLayout->addLayout(row);
    } else {
        blockLayout->setSpacing(6);
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(8);
        m_headword = label(headword, rounded(m.title, QFont::Bold), Qt::white);
        titleRow->addWidget(m_headword, 0, Qt::AlignBaseline);
        if (const auto pos = partOfSpeech(m_inputs.result)) {
            QFont posFont = rounded(m.smallSymbol, QFont::DemiBold);
            posFont.setStyleHint(QFont::Monospace);
            posFont.setFamily(QStringLiteral("monospace"));
            QColor posColor = accent;
            posColor.setAlphaF(0.8f);
            m_partOfSpeech = label(pos->toLower(), posFont, posColor);
            m_partOfSpeech->setObjectName(QStringLiteral("partOfSpeech"));
            m_partOfSpeech->setContentsMargins(6, 2, 6, 2);
            QColor capsule = accent;
            capsule.setAlphaF(0.12f);
            // The corner radius is half the label's hinted height, which gives a pill shape. The
            // hint is read after the font and margins are set, because they change it.
            m_partOfSpeech->setStyleSheet(
                QStringLiteral("QLabel#partOfSpeech { background: %1; border-radius: %2px; }")
                    .arg(capsule.name(QColor::HexArgb))
                    .arg(int(m_partOfSpeech->sizeHint().height() / 2)));
            titleRow->addWidget(m_partOfSpeech, 0, Qt::AlignVCenter);
        }
        titleRow->addStretch(1);
        blockLayout->addLayout(titleRow);
        // A non-empty error message takes the place of the definition. An empty message counts as
        // none, and then the definition shows if there is one.
        const QString line = conciseLine(m_inputs.result);
        if (m_inputs.errorMessage && !m_inputs.errorMessage->isEmpty()) {
            auto* errorRow = new QHBoxLayout;
            errorRow->setSpacing(6);
            auto* icon = new QLabel;
            Symbols::apply(icon, "exclamationmark.triangle.fill"_sym, int(std::lround(m.body)),
                           DefinitionStyle::orange());
            errorRow->addWidget(icon, 0, Qt::AlignVCenter);
            m_error = label(*m_inputs.errorMessage, rounded(m.body, QFont::Medium), white(0.5));
            m_error->setObjectName(QStringLiteral("cardError"));
            m_error->setWordWrap(true);
            // The error is held to two lines of its font.
            m_error->setMaximumHeight(2 * m_error->fontMetrics().lineSpacing());
            errorRow->addWidget(m_error, 1);
            blockLayout->addLayout(errorRow);
        } else if (!line.isEmpty()) {
            m_definition = label(line, rounded(m.body, QFont::Normal), white(0.65));
            m_definition->setObjectName(QStringLiteral("cardDefinition"));
            m_definition->setWordWrap(true);
            // The definition is held to three lines with 3 extra per line; with a line spacing of
            // 15 that is 54.
            m_definition->setMaximumHeight(3 * (m_definition->fontMetrics().lineSpacing() + 3));
            blockLayout->addWidget(m_definition);
        }
    }
    // Both branches assign m_headword, so its object name is set once here.
    m_headword->setObjectName(QStringLiteral("cardHeadword"));
    column->addWidget(block);
    column->addSpacing(6);
    column->addStretch(1);

    auto* hint = new QHBoxLayout;
    hint->setContentsMargins(0, 0, 14, 10);
    hint->setSpacing(4);
    hint->addStretch(1);
    hint->addWidget(
        label(QStringLiteral("Tap for full definition"), rounded(m.small, QFont::Medium), white(0.3)));
    auto* chevron = new QLabel;
    Symbols::apply(chevron, "chevron.up.circle"_sym, int(std::lround(m.smallSymbol)), white(0.3));
    hint->addWidget(chevron);
    column->addLayout(hint);

    // One accessible element for the whole card, saying what it shows.
    QStringList spoken{QStringLiteral("Subtitle"), headword};
    // The parts are spoken in the order they are laid out. Only one of error, definition or
    // "Looking up" is read, with the error first.
    if (m_partOfSpeech)
        spoken << m_partOfSpeech->text();
    if (m_error)
        spoken << m_error->text();
    else if (m_definition)
        spoken << m_definition->text();
    else if (m_inputs.isLoading)
        spoken << QStringLiteral("Looking up");
    spoken << QStringLiteral("Tap for full definition");
    setAccessibleName(spoken.join(QStringLiteral(", ")));

    // The new content is shown explicitly: a child created after its parent is already visible
    // stays hidden until shown.
    m_content->setGeometry(rect());
    m_content->show();
    // The content was created after the close button and so stacks above it. Raising the button
    // keeps it on top and clickable.
    m_close->raise();
    // The button sits 10 from the top and the right edge; on a card 320 wide it lands at x = 320 -
    // 10 - 24 = 286.
    m_close->move(width() - 10 - m_close->width(), 10);
}

void WatchAutoWordCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Content and close button follow the new size with the same placement rebuild uses, without
    // rebuilding the labels.
    if (m_content)
        m_content->setGeometry(rect());
    m_close->move(width() - 10 - m_close->width(), 10);
}

void WatchAutoWordCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.fillPath(shape, bgDark(0.72));
    painter.save();
    // Clipping to the card's rounded shape makes the brand bar's ends follow the card's corners.
    painter.setClipPath(shape);
    // The brand bar along the leading edge, 12 short of top and bottom.
    const QRectF bar(0, 12, 3, std::max(0.0, box.height() - 24));
    QPainterPath barPath;
    barPath.addRoundedRect(bar, 2, 2);
    painter.fillPath(barPath, AppGradients::brandVertical().toQGradient(bar));
    painter.restore();
    QLinearGradient border(box.topLeft(), box.bottomRight());
    border.setColorAt(0, white(0.18));
    border.setColorAt(1, white(0.04));
    painter.setPen(QPen(QBrush(border), 1));
    painter.setBrush(Qt::NoBrush);
    // The border is inset by half a pixel so the 1-wide pen lies inside the card, and the radius
    // shrinks by the same half pixel to stay parallel. The gradient runs diagonally from 0.18 to
    // 0.04 white.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
}

void WatchAutoWordCard::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit hoveredChanged(true);
}

void WatchAutoWordCard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit hoveredChanged(false);
}

void WatchAutoWordCard::mousePressEvent(QMouseEvent* event)
{
    // Other buttons are ignored so they pass on to the parent, and they record no press for the
    // drag.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_drag.press(event->globalPosition());
}

void WatchAutoWordCard::mouseMoveEvent(QMouseEvent* event)
{
    // A travel comes back only when m_drag counts the move as a drag. Smaller moves emit nothing,
    // so the press can still end as a click.
    if (const std::optional<QPointF> travel = m_drag.move(event->globalPosition()))
        emit dragMoved(*travel);
}

void WatchAutoWordCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A release without a recorded press, or from another button, is neither a click nor the end
    // of a drag.
    if (!m_drag.isPressed() || event->button() != Qt::LeftButton)
        return;
    // A finished drag is never also taken as a click.
    if (m_drag.release() == WatchPopupDrag::Release::dragEnd) {
        emit dragFinished();
        return;
    }
    // Letting go outside the card after a press inside asks for nothing.
    if (rect().contains(event->position().toPoint()))
        emit expandRequested();
}
