/*
 * Builds the dictionary popup card: a header with close and pronounce buttons, the brand bar, and
 * one body below them that setContent replaces with a loading spinner, the meanings, or nothing.
 * Each content change rebuilds the body and resizes the window to its layout's height at the fixed
 * card width. When the desktop composites windows, a margin around the card holds a cached shadow
 * image; otherwise the card fills the window with square corners. Adding a definition goes to the
 * handed-in callback, and its outcome is recorded in the AddedDefinitions handed to the meaning
 * list.
 */
#include "DefinitionPopupView.h"

#include "platform/WindowCompositing.h"
#include "services/PronunciationPlayer.h"
#include "views/ActivitySpinner.h"
#include "views/AddedDefinitions.h"
#include "views/BrandBar.h"
#include "views/CardShadow.h"
#include "views/DefinitionHeader.h"
#include "views/DefinitionStyle.h"
#include "views/MeaningList.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int padding = 20;
constexpr double cornerRadius = 20;
} // namespace

DefinitionPopupView::DefinitionPopupView(const QString& word, const std::optional<DictionaryResult>& result,
                                         bool isLoading, AddToJournalCallback onAddToJournal,
                                         AddAIInsightCallback onAddAIInsightToJournal, std::function<void()> onDismiss,
                                         std::function<void()> onAIInsightLoaded, QWidget* parent)
    : QWidget(parent),
      m_onAddToJournal(std::move(onAddToJournal)),
      m_onAddAIInsightToJournal(std::move(onAddAIInsightToJournal)),
      m_onDismiss(std::move(onDismiss)),
      m_onAIInsightLoaded(std::move(onAIInsightLoaded)),
      m_player(new PronunciationPlayer(this)),
      m_added(new AddedDefinitions(this))
{
    setObjectName(QStringLiteral("DefinitionPopupView"));
    // The shadow margin needs a compositing desktop to draw translucently; without one it is 0 and
    // the background is opaque.
    m_margin = WindowCompositing::isAvailable() ? shadowMargin : 0;
    setAttribute(Qt::WA_TranslucentBackground, m_margin > 0);
    // The width is fixed; only the height follows the content.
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
    // Reads m_word and m_result when clicked, so it pronounces the content shown then, not the
    // constructor's.
    connect(m_header, &DefinitionHeader::pronounceClicked, this,
            [this] { m_player->pronounce(m_word, audioURL(m_result)); });
    connect(m_player, &PronunciationPlayer::isPlayingChanged, m_header, &DefinitionHeader::setPlaying);

    layout->addWidget(new BrandBar);
    // Holds at most one widget, the current body, which rebuildBody swaps.
    m_bodyLayout = new QVBoxLayout;
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    layout->addLayout(m_bodyLayout);

    // Called last because it needs the header and body layout built above.
    setContent(word, result, isLoading);
}

DefinitionPopupView::~DefinitionPopupView() = default;

void DefinitionPopupView::setContent(const QString& word, const std::optional<DictionaryResult>& result,
                                     bool isLoading)
{
    // A new word starts from the full height cap; the same word keeps the last measured height,
    // which is used when a result measures 0.
    if (word != m_word)
        m_definitionsHeight = maxDefinitionsHeight;
    m_word = word;
    m_result = result;
    m_isLoading = isLoading;
    // While loading, the header gets no result, even if an earlier one is still held.
    m_header->setContent(word, isLoading ? std::optional<DictionaryResult>() : result);
    rebuildBody();
}

void DefinitionPopupView::rebuildBody()
{
    delete m_body;
    m_body = nullptr;
    // With neither loading nor a result there is no body, and only the header and brand bar show.
    if (m_isLoading)
        m_body = makeLoadingBody();
    else if (m_result)
        m_body = makeResultBody(*m_result);
    if (m_body)
        m_bodyLayout->addWidget(m_body);
    updateGeometry();
    // The window is resized to the new hint at once, so it grows or shrinks with the body.
    resize(sizeHint());
}

QSize DefinitionPopupView::sizeHint() const
{
    const int width = cardWidth + 2 * m_margin;
    // Height for the fixed width, so wrapping labels add their lines.
    return QSize(width, layout()->totalHeightForWidth(width));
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
    // Shares m_added, so the list sees the outcomes that addDefinition records.
    auto* meanings = new MeaningList(result, {QString(), true, AddToJournalButton::Style::card}, m_added);
    connect(meanings, &MeaningList::addRequested, this, &DefinitionPopupView::addDefinition);
    contentLayout->addWidget(meanings);
    // Only the first source address is credited, and only when there is one.
    if (result.sourceUrls && !result.sourceUrls->isEmpty())
        DefinitionStyle::addSourceFooter(contentLayout, dictionarySourceLabel(result.sourceUrls->first()));

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("definitionsArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);

    // The area is as tall as its content up to the cap; longer content scrolls.
    const int measured = content->hasHeightForWidth() ? content->heightForWidth(cardWidth - 2 * padding)
                                                      : content->sizeHint().height();
    if (measured > 0)
        m_definitionsHeight = qMin(measured, maxDefinitionsHeight);
    // Measured at the card's inner width, the card less padding on both sides: under a cap of 300,
    // content 180 tall gets 180 and content 500 tall gets 300, scrolling the rest.
    scroll->setFixedHeight(m_definitionsHeight);
    layout->addWidget(scroll);
    return body;
}

void DefinitionPopupView::addDefinition(const QString& key, const QString& definition, const QString& partOfSpeech,
                                        const QString& example)
{
    // Without a callback the add counts as failed.
    const JournalAddResult outcome =
        m_onAddToJournal ? m_onAddToJournal(definition, partOfSpeech, example) : JournalAddResult::failed;
    m_added->record(key, outcome);
}

void DefinitionPopupView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(m_margin, m_margin, -m_margin, -m_margin);
    if (m_margin > 0) {
        // The shadow is rendered again only when the window's size in device pixels changes.
        if (m_shadowCache.size() != size() * devicePixelRatioF())
            m_shadowCache = CardShadow::render(size(), card, cornerRadius, devicePixelRatioF());
        painter.drawImage(QPointF(0, 0), m_shadowCache);
    }
    QPainterPath shape;
    // Without the margin the window is a plain rectangle, so square corners avoid dark wedges.
    const double radius = m_margin > 0 ? cornerRadius : 0;
    // Inset by half the 1.5-pixel pen so the border stroke stays inside the card.
    shape.addRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    painter.fillPath(shape, DefinitionStyle::windowBackground());
    painter.setPen(QPen(DefinitionStyle::secondary(0.25), 1.5));
    painter.drawPath(shape);
}
