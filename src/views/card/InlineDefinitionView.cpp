/*
 * Shows a word's dictionary results inside a host window. A scroll area holds a header and brand
 * bar that stay fixed, above a body that is rebuilt on every setContent and whenever the AI
 * configuration changes. The body is a loading row, an error, or the result: the main meanings,
 * the AI section made by CardAIInsight, then the Wiktionary and free-dictionary sections. Add
 * buttons save through the Callbacks, AddedDefinitions records each outcome, and a ReaderNotice
 * speaks it. With maxScrollHeight set, layout requests on the content and width changes recompute
 * the height, fix it, and report it through contentHeightChanged.
 */
#include "views/card/InlineDefinitionView.h"

#include "models/SourceTags.h"

#include "services/ai/AIConfigStore.h"
#include "services/speech/PronunciationPlayer.h"
#include "services/speech/SpeakerFactory.h"
#include "utilities/AppGradients.h"
#include "views/card/AddedDefinitions.h"
#include "views/card/BrandBar.h"
#include "views/card/CardAIInsight.h"
#include "views/card/DefinitionHeader.h"
#include "views/card/DefinitionStyle.h"
#include "views/card/MeaningList.h"
#include "views/widgets/ActivitySpinner.h"
#include "views/widgets/GradientLabel.h"
#include "views/widgets/KeyboardPlace.h"
#include "views/widgets/ReaderNotice.h"
#include "views/widgets/Symbols.h"

#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {
constexpr int padding = 24;
}

// The retry callback stays empty here, so a card built this way shows no AI Retry button.
InlineDefinitionView::Callbacks InlineDefinitionView::Callbacks::savingThrough(const AddToJournalCallback& save)
{
    const AddButtonCallbacks saves = AddButtonCallbacks::through(save);
    Callbacks callbacks;
    callbacks.onAddToJournal = saves.mainResult;
    callbacks.onAddToJournalWithSource = saves.extraSection;
    callbacks.onAddAIToJournal = saves.aiInsight;
    return callbacks;
}

// m_ai is given m_callbacks.onAddAIToJournal after the move, which works because m_callbacks is
// declared before m_ai and so is built first.
InlineDefinitionView::InlineDefinitionView(AIConfigStore& aiConfig, const SpeakerFactory& speakers,
                                           Callbacks callbacks, Options options, QWidget* parent)
    : QWidget(parent), m_aiConfig(aiConfig), m_callbacks(std::move(callbacks)), m_options(options),
      m_player(speakers.make(this)), m_added(new AddedDefinitions(this)),
      m_ai(new CardAIInsight(aiConfig, m_callbacks.onAddAIToJournal, nullptr, this))
{
    setObjectName(QStringLiteral("InlineDefinitionView"));
    // From here on, DefinitionStyle colours made under this view's scope come from this view's
    // palette.
    DefinitionStyle::markAsColorSource(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("inlineScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes to the texts and buttons inside, and the area scrolls to each.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    // A transparent view clears every layer (itself, the scroll area and its viewport) so the
    // host's background shows through; otherwise it fills itself with the palette's window colour.
    if (options.transparentBackground) {
        setAttribute(Qt::WA_TranslucentBackground);
        m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        m_scroll->viewport()->setAutoFillBackground(false);
    } else {
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, DefinitionStyle::windowBackground());
        setPalette(palette);
    }

    // The header, brand bar and first body are built under this scope, so they take this view's
    // palette colours.
    const DefinitionStyle::ColorScope colors(this);
    m_inner = new QWidget;
    m_inner->setObjectName(QStringLiteral("definitionScrollContent"));
    auto* layout = new QVBoxLayout(m_inner);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(0);

    m_header = new DefinitionHeader(DefinitionHeader::Style::inlineView);
    layout->addWidget(m_header);
    layout->addSpacing(14);
    // The word and audio URL are read when the button is clicked, so the button follows every
    // later setContent without being reconnected.
    connect(m_header, &DefinitionHeader::pronounceClicked, this,
            [this] { m_player->pronounce(m_content.word, audioURL(m_content.result)); });
    connect(m_player, &PronunciationPlayer::isPlayingChanged, m_header, &DefinitionHeader::setPlaying);
    layout->addWidget(new BrandBar);
    layout->addSpacing(14);
    m_bodyLayout = new QVBoxLayout;
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    layout->addLayout(m_bodyLayout);
    // The stretch keeps the content at the top when the viewport is taller than it.
    layout->addStretch(1);
    m_scroll->setWidget(m_inner);
    // The scroll area fills the widget it takes; a transparent view shows its host's background.
    m_inner->setAutoFillBackground(!options.transparentBackground);
    // Any change of the content's layout (new body, a label wrapping anew, the
    // AI section's state) can change its height, shown or not, resized or not.
    m_inner->installEventFilter(this);

    m_notice = new ReaderNotice(this);
    m_notice->setObjectName(QStringLiteral("addNotice"));
    // The button's new name is not heard (Qt tells a reader of a name change
    // without the words): a notice is, and the keyboard stays on the button.
    connect(m_added, &AddedDefinitions::changed, this,
            [this](const QString& key) { tellAdd(*m_added->news(key)); });
    connect(m_ai, &CardAIInsight::addChanged, this, &InlineDefinitionView::tellAdd);

    auto* aiNotice = new ReaderNotice(this);
    aiNotice->setObjectName(QStringLiteral("inlineAINotice"));
    // Insight arrivals are told through their own notice, apart from add outcomes.
    m_ai->tellArrivalsThrough(aiNotice);
    // Retry is forwarded only when the host supplied onRetryAI; makeResultBody also shows the
    // Retry button only in that case.
    connect(m_ai, &CardAIInsight::retryRequested, this, [this] {
        if (m_callbacks.onRetryAI)
            m_callbacks.onRetryAI();
    });
    // makeResultBody checks hasValidConfig, so the body must be rebuilt for the AI section to
    // appear or disappear.
    connect(&m_aiConfig, &AIConfigStore::hasValidConfigChanged, this, [this] { rebuildBody(); });
    rebuildBody();
}

InlineDefinitionView::~InlineDefinitionView() = default;

void InlineDefinitionView::setContent(const Content& content)
{
    m_content = content;
    const DefinitionStyle::ColorScope colors(this);
    // While loading, the header gets no result, so it does not keep showing details of the
    // previous word.
    m_header->setContent(content.word, content.isLoading ? std::optional<DictionaryResult>() : content.result);
    // The pronounce button hides only on an error that is not loading: isLoading with an error
    // message set still shows it.
    m_header->setPronounceVisible(content.isLoading || !content.errorMessage);
    rebuildBody();
}

void InlineDefinitionView::rebuildBody()
{
    const DefinitionStyle::ColorScope colors(this);
    // The old body goes once the keyboard in it (on Retry, say) has moved to
    // its place in the new one.
    const KeyboardPlace place = KeyboardPlace::in(m_body);
    // The old body is deleted when this function returns, which is after place.moveTo has handed
    // the keyboard focus on.
    const std::unique_ptr<QWidget> old(std::exchange(m_body, nullptr));
    // Out of the layout meanwhile: the new body's showing lays the window
    // out, whose least size would otherwise hold both.
    if (old)
        m_bodyLayout->removeWidget(old.get());
    // Handed in once the section showing the old state no longer hears, so that it is never redrawn.
    m_ai->detachSection();
    // The AI state is set before any body is built, so makeSection creates its section from the
    // new state.
    m_ai->setState(m_content.aiInsight, m_content.aiLoading, m_content.aiError);
    // Loading wins over an error, and an error wins over a result; with none of the three there is
    // no body, only the header.
    if (m_content.isLoading)
        m_body = makeLoadingBody();
    else if (m_content.errorMessage)
        m_body = makeErrorBody(*m_content.errorMessage);
    else if (m_content.result)
        m_body = makeResultBody(*m_content.result);
    if (m_body) {
        m_bodyLayout->addWidget(m_body);
        // Shown now, not a turn later as a child added to a shown widget is,
        // to take the keyboard before the old body goes.
        if (place.isInside())
            m_body->show();
    }
    place.moveTo(m_body);
    // The body changed, so the content height may have changed as well.
    updateHeight();
}

QWidget* InlineDefinitionView::makeLoadingBody()
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("loadingBody"));
    auto* layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 24, 0, 24);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(new ActivitySpinner(18), 0, Qt::AlignVCenter);
    layout->addWidget(DefinitionStyle::plainLabel(tr("Looking up definition..."), DefinitionStyle::font(13, QFont::Medium),
                                                  DefinitionStyle::secondary()),
                      0, Qt::AlignVCenter);
    layout->addStretch(1);
    return body;
}

QWidget* InlineDefinitionView::makeErrorBody(const QString& message)
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("errorBody"));
    auto* layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 16, 0, 16);
    layout->setSpacing(8);
    auto* icon = new QLabel;
    Symbols::apply(icon, "exclamationmark.triangle.fill"_sym, 13, DefinitionStyle::orange());
    layout->addWidget(icon, 0, Qt::AlignTop);
    QLabel* text = DefinitionStyle::plainLabel(message, DefinitionStyle::font(13), DefinitionStyle::secondary(), true, true);
    text->setObjectName(QStringLiteral("errorText"));
    layout->addWidget(text, 1);
    return body;
}

QWidget* InlineDefinitionView::makeResultBody(const DictionaryResult& result)
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("resultBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* main = new QWidget;
    main->setObjectName(QStringLiteral("mainSection"));
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    auto* meanings =
        new MeaningList(result, {QString(), true, AddToJournalButton::Style::inlineView, {}, true}, m_added);
    connect(meanings, &MeaningList::addRequested, this,
            [this](const QString& key, const QString& definition, const QString& partOfSpeech,
                   const QString& example) {
                JournalDraft draft;
                draft.definition = definition;
                draft.partOfSpeech = partOfSpeech;
                draft.example = example;
                // Without a save callback the row is marked notAdded at once, so its button shows
                // the outcome instead of waiting.
                if (!m_callbacks.onAddToJournal) {
                    m_added->record(key, {JournalAddResult::notAdded, {}});
                    return;
                }
                // The recorder for this key lets the host report the outcome later, and
                // AddedDefinitions then updates the button and the notice.
                m_callbacks.onAddToJournal(draft, m_added->recorder(key));
            });
    mainLayout->addWidget(meanings);
    // The footer appears only when there is at least one source URL; the first URL names the
    // source.
    if (result.sourceUrls && !result.sourceUrls->isEmpty())
        DefinitionStyle::addSourceFooter(mainLayout, dictionarySourceLabel(result.sourceUrls->first()));
    layout->addWidget(main);

    // The AI section sits between the main result and the extra sections; whether it offers Retry
    // depends on the host giving onRetryAI.
    const bool aiConfigured = m_aiConfig.hasValidConfig();
    if (aiConfigured)
        layout->addWidget(m_ai->makeSection(AIInsightSection::Style::inlineView, bool(m_callbacks.onRetryAI)));
    if (m_content.wiktionaryResult) {
        // The section keys keep these rows' marks apart from the main rows, which use an empty
        // key; the same part of speech and index in two sections never share an outcome.
        layout->addWidget(makeExtraSection(*m_content.wiktionaryResult, SourceTags::wiktionary(),
                                           QStringLiteral("wiktionary")));
    }
    if (m_content.freeDictApiResult) {
        layout->addWidget(makeExtraSection(*m_content.freeDictApiResult,
                                           SourceTags::freeDictionaryAPI(),
                                           QStringLiteral("freedict")));
    }
    return body;
}

QWidget* InlineDefinitionView::makeExtraSection(const DictionaryResult& result, const QString& label,
                                                const QString& key)
{
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("extraSection"));
    section->setProperty("sourceKey", key);
    section->setProperty("hasTopDivider", true);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Every section opens with the same divider, whatever came before: a
    // header right under the previous section's footer reads as part of it.
    DefinitionStyle::addDivider(layout, 0.15, 20, 8);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* icon = new QLabel;
    Symbols::apply(icon, "book.closed.fill"_sym, 12, AppGradients::brand());
    header->addWidget(icon, 0, Qt::AlignVCenter);
    auto* title = new GradientLabel(label, DefinitionStyle::font(14, QFont::Bold), AppGradients::brand());
    title->setObjectName(QStringLiteral("sectionTitle"));
    title->setHeading(true);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    layout->addLayout(header);
    layout->addSpacing(10);

    // Extra rows get add buttons only when the host can save them with a source; the lambda checks
    // the callback again when a button is clicked.
    const bool addButtons = bool(m_callbacks.onAddToJournalWithSource);
    auto* meanings =
        new MeaningList(result, {key, addButtons, AddToJournalButton::Style::inlineView, {}, true}, m_added);
    connect(meanings, &MeaningList::addRequested, this,
            [this, label](const QString& rowKey, const QString& definition, const QString& partOfSpeech,
                          const QString& example) {
                JournalDraft draft;
                // The draft carries the section's label, so the saved entry names the source it
                // came from.
                draft.source = label;
                draft.definition = definition;
                draft.partOfSpeech = partOfSpeech;
                draft.example = example;
                if (!m_callbacks.onAddToJournalWithSource) {
                    m_added->record(rowKey, {JournalAddResult::notAdded, {}});
                    return;
                }
                m_callbacks.onAddToJournalWithSource(draft, m_added->recorder(rowKey));
            });
    layout->addWidget(meanings);
    DefinitionStyle::addSourceFooter(layout, label);
    return section;
}

void InlineDefinitionView::tellAdd(const JournalAddNews& news)
{
    // addToJournalNotice may return nothing for an outcome, and then nothing is spoken.
    if (const std::optional<QString> words = addToJournalNotice(m_content.word, news))
        m_notice->say(*words);
}

QSize InlineDefinitionView::sizeHint() const
{
    if (!m_options.maxScrollHeight)
        return QWidget::sizeHint();
    // With a cap, the height is the last one updateHeight fixed, not the layout's own hint.
    return QSize(QWidget::sizeHint().width(), m_reportedHeight);
}

bool InlineDefinitionView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_inner && event->type() == QEvent::LayoutRequest)
        updateHeight();
    // The event is only observed, not consumed, so the content's own layout still handles it.
    return QWidget::eventFilter(watched, event);
}

void InlineDefinitionView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only a width change can change the content's height for width; height changes come from
    // setFixedHeight in updateHeight itself.
    if (event->size().width() != event->oldSize().width())
        updateHeight();
}

void InlineDefinitionView::updateHeight()
{
    if (!m_options.maxScrollHeight)
        return;
    // Content height at the width the view has now; the cap makes the rest scroll.
    const int width = qMax(1, m_scroll->viewport()->width() > 1 ? m_scroll->viewport()->width() : this->width());
    // A body without wrapping text (loading) gives its layout no height-for-width:
    // its height is then the size hint's, never the -1 that totalHeightForWidth answers.
    const QLayout* layout = m_inner->layout();
    const int content = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                    : layout->totalSizeHint().height();
    // Content 520 with a cap of 400 gives 400, and the rest scrolls; content 120 gives 120.
    const int height = qBound(0, content, *m_options.maxScrollHeight);
    setFixedHeight(height);
    // The signal fires only on a real change, so repeated layout requests at the same height do
    // not disturb the host.
    if (height != m_reportedHeight) {
        m_reportedHeight = height;
        emit contentHeightChanged(height);
    }
}
