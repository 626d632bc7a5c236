#include "views/card/DefinitionPopupView.h"

#include "platform/WindowCompositing.h"
#include "services/speech/PronunciationPlayer.h"
#include "services/speech/SpeakerFactory.h"
#include "services/ai/AIConfigStore.h"
#include "utilities/CardPlacement.h"
#include "views/card/AddedDefinitions.h"
#include "views/card/BrandBar.h"
#include "views/card/CardAIInsight.h"
#include "views/card/CardShadow.h"
#include "views/card/DefinitionHeader.h"
#include "views/card/DefinitionStyle.h"
#include "views/card/MeaningList.h"
#include "views/widgets/ActivitySpinner.h"
#include "views/widgets/ReadableBlock.h"
#include "views/widgets/ReaderNotice.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr int padding = 20;
constexpr double cornerRadius = 20;

// A band at the foot of the definitions that fades them into the card.
class ScrollFade : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        QColor clear = DefinitionStyle::windowBackground();
        clear.setAlphaF(0);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(1, DefinitionStyle::windowBackground());
        painter.fillRect(rect(), gradient);
    }
};

// The card's shadow, fill and border in one picture. Each lookup opens a
// loading card and then a result card, most often of the sizes of the last
// ones (a many-sense word's card is always the tallest): filling and
// stroking their rounded shape anew would cost the first frame more than
// copying the picture.
QImage cardBackground(const QSize& size, int margin, qreal ratio, const QColor& fill, const QColor& border)
{
    struct Drawn
    {
        QSize size;
        int margin = -1;
        qreal ratio = 0;
        QColor fill;
        QColor border;
        QImage image;
    };
    static QList<Drawn> recent;
    for (const Drawn& drawn : std::as_const(recent)) {
        if (drawn.size == size && drawn.margin == margin && drawn.ratio == ratio && drawn.fill == fill &&
            drawn.border == border)
            return drawn.image;
    }
    QImage image(size * ratio, margin > 0 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(margin > 0 ? QColor(Qt::transparent) : fill);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(margin, margin, -margin, -margin);
        if (margin > 0)
            painter.drawImage(QPointF(0, 0), CardShadow::render(size, card, cornerRadius, ratio));
        QPainterPath shape;
        // Without the margin the window is a plain rectangle, so square corners avoid dark wedges.
        const double radius = margin > 0 ? cornerRadius : 0;
        shape.addRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
        painter.fillPath(shape, fill);
        painter.setPen(QPen(border, 1.5));
        painter.drawPath(shape);
    }
    // The loading card, the tallest card and the card last shown, and one more.
    recent.prepend({size, margin, ratio, fill, border, image});
    if (recent.size() > 4)
        recent.removeLast();
    return image;
}

// Nested layouts keep the sizes they measured until an event-loop turn
// activates them, one level per turn; Qt does that at once only for widgets
// already on screen. A card measured before it is shown (a cached insight)
// would be placed at its old height, the insight cut, so every size cached in
// the tree is dropped before the card is measured again.
void forgetMeasuredSizes(QLayout* layout)
{
    for (int i = 0; QLayoutItem* item = layout->itemAt(i); ++i) {
        if (QLayout* nested = item->layout())
            forgetMeasuredSizes(nested);
        else if (QWidget* widget = item->widget(); widget && widget->layout())
            forgetMeasuredSizes(widget->layout());
        item->invalidate();
    }
    layout->invalidate();
}
} // namespace

DefinitionPopupView::DefinitionPopupView(AIConfigStore& aiConfig, const SpeakerFactory& speakers,
                                         const WindowCompositing& compositing, const QString& word,
                                         const std::optional<DictionaryResult>& result, bool isLoading,
                                         const AddToJournalCallback& save, std::function<void()> onDismiss,
                                         std::function<void()> onAIInsightLoaded, AIInsightRoad* aiInsights,
                                         QWidget* parent)
    : QWidget(parent), m_onAddToJournal(AddButtonCallbacks::through(save).mainResult),
      m_onDismiss(std::move(onDismiss)), m_player(speakers.make(this)), m_added(new AddedDefinitions(this)),
      m_ai(new CardAIInsight(aiConfig, AddButtonCallbacks::through(save).aiInsight, aiInsights, this))
{
    setObjectName(QStringLiteral("DefinitionPopupView"));
    m_margin = compositing.isAvailable() ? shadowMargin : 0;
    m_maxCardHeight = CardPlacement::fullCardHeight;
    setAttribute(Qt::WA_TranslucentBackground, m_margin > 0);
    setFixedWidth(cardWidth + 2 * m_margin);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(m_margin + padding, m_margin + padding, m_margin + padding, m_margin + padding);
    layout->setSpacing(14);

    m_header = new DefinitionHeader(DefinitionHeader::Style::card);
    layout->addWidget(m_header);
    connect(m_header, &DefinitionHeader::closeClicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    connect(m_header, &DefinitionHeader::pronounceClicked, this,
            [this] { m_player->pronounce(m_word, audioURL(m_result)); });
    connect(m_player, &PronunciationPlayer::isPlayingChanged, m_header, &DefinitionHeader::setPlaying);

    layout->addWidget(new BrandBar);
    m_notice = new ReaderNotice(this);
    m_notice->setObjectName(QStringLiteral("cardNotice"));
    // The button's new name is not heard (Qt tells a reader of a name change
    // without the words): a notice is, and the keyboard stays on the button.
    connect(m_added, &AddedDefinitions::changed, this,
            [this](const QString& key) { tellAdd(*m_added->news(key)); });
    connect(m_ai, &CardAIInsight::addChanged, this, &DefinitionPopupView::tellAdd);
    // Its own: said close after the card's, it would change the words of the
    // card's before a reader read them.
    auto* aiNotice = new ReaderNotice(this);
    aiNotice->setObjectName(QStringLiteral("cardAINotice"));
    m_ai->tellArrivalsThrough(aiNotice);
    m_bodyLayout = new QVBoxLayout;
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    layout->addLayout(m_bodyLayout);

    connect(m_ai, &CardAIInsight::sectionChanged, this, [this] {
        fitDefinitionsArea();
        updateGeometry();
        resize(sizeHint());
    });
    connect(m_ai, &CardAIInsight::insightLoaded, this, [onLoaded = std::move(onAIInsightLoaded)] {
        if (onLoaded)
            onLoaded();
    });
    connect(m_ai, &CardAIInsight::retryRequested, this, [this] {
        QMetaObject::invokeMethod(this, &DefinitionPopupView::fetchAIInsightIfNeeded, Qt::QueuedConnection);
    });
    connect(&aiConfig, &AIConfigStore::hasValidConfigChanged, this, [this](bool valid) {
        if (!valid)
            m_ai->reset();
        rebuildBody();
        if (valid && m_result)
            fetchAIInsightIfNeeded();
    });

    setContent(word, result, isLoading);
}

DefinitionPopupView::~DefinitionPopupView() = default;

void DefinitionPopupView::setContent(const QString& word, const std::optional<DictionaryResult>& result,
                                     bool isLoading)
{
    if (word != m_word)
        m_definitionsHeight = maxDefinitionsHeight;
    m_word = word;
    m_result = result;
    m_isLoading = isLoading;
    m_header->setContent(word, isLoading ? std::optional<DictionaryResult>() : result);
    rebuildBody();
    if (m_ai->startRun(m_word, m_result.has_value()))
        fetchAIInsightIfNeeded();
}

const std::optional<AIWordInsight>& DefinitionPopupView::aiInsight() const
{
    return m_ai->insight();
}

bool DefinitionPopupView::aiLoading() const
{
    return m_ai->loading();
}

const std::optional<QString>& DefinitionPopupView::aiError() const
{
    return m_ai->error();
}

void DefinitionPopupView::fetchAIInsightIfNeeded()
{
    m_ai->fetch(m_word, m_result);
}

void DefinitionPopupView::rebuildBody()
{
    delete m_body;
    m_body = nullptr;
    m_definitionsArea = nullptr;
    m_hasScrollFade = false;
    if (m_isLoading)
        m_body = makeLoadingBody();
    else if (m_result)
        m_body = makeResultBody(*m_result);
    if (m_body) {
        m_bodyLayout->addWidget(m_body);
        // Counted in sizeHint() at once, not only after its queued show.
        m_body->show();
    }
    fitDefinitionsArea();
    updateGeometry();
    resize(sizeHint());
}

QSize DefinitionPopupView::sizeHint() const
{
    const int width = cardWidth + 2 * m_margin;
    // Loading and empty cards hold no wrapping text, so their layout has no height-for-width.
    const QLayout* content = layout();
    const int height = content->hasHeightForWidth() ? content->totalHeightForWidth(width)
                                                    : content->totalSizeHint().height();
    return QSize(width, height);
}

QWidget* DefinitionPopupView::makeLoadingBody()
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("loadingBody"));
    body->setMinimumHeight(120);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(new ActivitySpinner(24), 0, Qt::AlignHCenter);
    QLabel* text = DefinitionStyle::plainLabel(tr("Looking up definition..."), DefinitionStyle::font(13, QFont::Medium),
                                               DefinitionStyle::secondary());
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return body;
}

QWidget* DefinitionPopupView::makeResultBody(const DictionaryResult& result)
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("resultBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("definitionsContent"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    // The rows that fill the definitions area come now; those below it once
    // the card is on screen.
    auto* meanings = new MeaningList(
        result,
        {QString(), true, AddToJournalButton::Style::card, QSize(cardWidth - 2 * padding, maxDefinitionsHeight), true},
        m_added);
    connect(meanings, &MeaningList::addRequested, this, &DefinitionPopupView::addDefinition);
    contentLayout->addWidget(meanings);
    if (result.sourceUrls && !result.sourceUrls->isEmpty())
        DefinitionStyle::addSourceFooter(contentLayout, dictionarySourceLabel(result.sourceUrls->first()));

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("definitionsArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes to the buttons inside, and the area scrolls to each.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // Sized now, its viewport too (a hidden area places that only once
    // shown): taking the content lays it out across the area, and at a new
    // window's default width every text would be measured once more at a
    // width it is never shown at.
    scroll->resize(cardWidth - 2 * padding, maxDefinitionsHeight);
    scroll->viewport()->resize(scroll->size());
    scroll->setWidget(content);

    // The area is as tall as its content up to the cap; longer content scrolls.
    auto measure = [content] {
        return content->hasHeightForWidth() ? content->heightForWidth(cardWidth - 2 * padding)
                                            : content->sizeHint().height();
    };
    int measured = measure();
    if (measured <= maxDefinitionsHeight && !meanings->isComplete()) {
        // Short rows after all: the area shows more than was built.
        meanings->completeRows();
        measured = measure();
    }
    if (measured > 0)
        m_definitionsHeight = qMin(measured, maxDefinitionsHeight);
    scroll->setFixedHeight(m_definitionsHeight);
    layout->addWidget(scroll);
    m_definitionsArea = scroll;
    if (measured > maxDefinitionsHeight)
        addScrollFade(scroll);

    if (m_ai->hasConfiguredRoad())
        layout->addWidget(m_ai->makeSection(AIInsightSection::Style::card, true));
    return body;
}

void DefinitionPopupView::fitDefinitionsArea()
{
    if (!m_definitionsArea)
        return;
    // The card is never taller than its window may be; when the AI insight
    // would not fit below the definitions, their area gives way (it scrolls)
    // so that no row is squeezed over another or cut.
    // A screen too short for the full card leaves them a line or so.
    const int smallestArea = m_maxCardHeight < CardPlacement::fullCardHeight ? 24 : 84;
    m_definitionsArea->setFixedHeight(m_definitionsHeight);
    forgetMeasuredSizes(layout());
    const int excess = sizeHint().height() - 2 * m_margin - m_maxCardHeight;
    if (excess <= 0)
        return;
    m_definitionsArea->setFixedHeight(
        std::max(std::min(smallestArea, m_definitionsHeight), m_definitionsHeight - excess));
    forgetMeasuredSizes(layout());
    if (!m_hasScrollFade)
        addScrollFade(m_definitionsArea);
}

void DefinitionPopupView::setMaximumCardHeight(int height)
{
    height = std::min(height, int(CardPlacement::fullCardHeight));
    if (height == m_maxCardHeight)
        return;
    m_maxCardHeight = height;
    fitDefinitionsArea();
    updateGeometry();
    resize(sizeHint());
}

void DefinitionPopupView::addScrollFade(QScrollArea* scroll)
{
    m_hasScrollFade = true;
    // Content cut at the area's edge would read as if it ended there (a lone
    // heading above the AI section); a fade says there is more below.
    auto* fade = new ScrollFade(scroll);
    fade->setObjectName(QStringLiteral("scrollFade"));
    auto place = [scroll, fade] {
        const int height = 28;
        fade->setGeometry(0, scroll->height() - height, scroll->width(), height);
        QScrollBar* bar = scroll->verticalScrollBar();
        fade->setVisible(bar->value() < bar->maximum());
        fade->raise();
    };
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, fade, place);
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, fade, place);
    QMetaObject::invokeMethod(fade, place, Qt::QueuedConnection);
    place();
}

void DefinitionPopupView::addDefinition(const QString& key, const QString& definition, const QString& partOfSpeech,
                                        const QString& example)
{
    JournalDraft draft;
    draft.definition = definition;
    draft.partOfSpeech = partOfSpeech;
    draft.example = example;
    if (!m_onAddToJournal) {
        m_added->record(key, {JournalAddResult::notAdded, {}});
        return;
    }
    m_onAddToJournal(draft, m_added->recorder(key));
}

void DefinitionPopupView::tellAdd(const JournalAddNews& news)
{
    if (const std::optional<QString> words = addToJournalNotice(m_word, news))
        m_notice->say(*words);
}

void DefinitionPopupView::tellReader()
{
    if (!m_isLoading && m_result)
        m_notice->say(firstDefinitionNotice(m_word, *m_result));
}

void DefinitionPopupView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Whoever moves into the card (a click, the window-switching keys, a
    // card that takes the keyboard) starts at its first definition: the
    // window's focus widget is the one its activation hands the keyboard to.
    if (window()->focusWidget())
        return;
    if (auto* first = findChild<ReadableBlock*>(QStringLiteral("definitionBlock")))
        first->setFocus(Qt::OtherFocusReason);
}

void DefinitionPopupView::paintEvent(QPaintEvent*)
{
    const QImage background = cardBackground(size(), m_margin, devicePixelRatioF(), DefinitionStyle::windowBackground(),
                                              DefinitionStyle::secondary(0.25));
    QPainter painter(this);
    // The picture covers the whole window: nothing under it shows through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), background);
}
