/*
 * Shows an AI insight section under a header: a loading row, the insight with its part of speech,
 * explanation, example, synonyms, antonyms and provider line, or an error with an optional Retry.
 * setState stores the insight, loading flag and error and rebuilds the single state block, with
 * loading taking precedence over an insight and an insight over an error. The add button and Retry
 * only emit addRequested and retryRequested; setAddOutcome keeps the outcome so that a rebuilt
 * button shows it again. Where keyboardReadable() holds, texts sit in ReadableBlocks carrying a
 * spoken name. The provider name follows AIConfigStore changes while an insight block is shown.
 */
#include "views/card/AIInsightSection.h"

#include "services/ai/AIConfigStore.h"
#include "utilities/AppColors.h"
#include "utilities/AppGradients.h"
#include "views/widgets/ActivitySpinner.h"
#include "views/card/DefinitionStyle.h"
#include "views/widgets/GradientLabel.h"
#include "views/widgets/KeyboardPlace.h"
#include "views/widgets/ReadableBlock.h"
#include "views/widgets/Symbols.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {
// A label showing the named symbol in the brand gradient at the given size.
QLabel* gradientIcon(SymbolName name, int size)
{
    auto* icon = new QLabel;
    Symbols::apply(icon, name, size, AppGradients::brand());
    return icon;
}

// Letters spread by 0.8 pixels, used for the upper-cased part of speech.
QFont trackedFont(double size, QFont::Weight weight)
{
    QFont font = DefinitionStyle::font(size, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

// The layout a few texts go in: in the rows given, or, where the keyboard
// reads the section, in one stop of it that a reader hears as spoken.
template<typename Layout>
Layout* textsIn(QBoxLayout* rows, int stretch, bool keyboardReadable, const QString& name, const QString& spoken)
{
    // When the keyboard does not read the section, a plain layout is nested in the rows.
    if (!keyboardReadable) {
        auto* layout = new Layout;
        rows->addLayout(layout, stretch);
        return layout;
    }
    auto* block = new ReadableBlock;
    block->setObjectName(name);
    block->setAccessibleName(spoken);
    rows->addWidget(block, stretch);
    // The layout is installed on the block, so the texts become its children.
    return new Layout(block);
}

// The spoken text is read from value now, so value must carry its final text when passed; the
// block is named name plus "Block", and the value label takes name itself.
void addDetailRow(QVBoxLayout* rows, bool keyboardReadable, const QString& name, const QString& label,
                  QLabel* value)
{
    auto* row = textsIn<QVBoxLayout>(rows, 0, keyboardReadable, name + QStringLiteral("Block"),
                                     label + QStringLiteral(": ") + value->text());
    row->setContentsMargins(0, 3, 4, 3);
    row->setSpacing(2);
    // The label, in the brand gradient, above its value.
    row->addWidget(new GradientLabel(label, DefinitionStyle::font(12, QFont::DemiBold), AppGradients::brand()));
    value->setObjectName(name);
    row->addWidget(value);
}
} // namespace

// Keeps aiConfig by reference and connects to it, so the store must outlive the section.
AIInsightSection::AIInsightSection(AIConfigStore& aiConfig, Style style, bool offersAdd, bool offersRetry,
                                   QWidget* parent)
    : QWidget(parent), m_aiConfig(aiConfig), m_style(style), m_offersAdd(offersAdd),
      m_offersRetry(offersRetry)
{
    setObjectName(QStringLiteral("aiSection"));
    // m_layout takes the divider or spacing, the header, and then one state block at a time.
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    // In a word tab the sections follow one another, each closed by its
    // footer; each opens with the same divider so the footer above stays
    // with its own section. The card's single section needs no divider.
    if (style == Style::card)
        m_layout->addSpacing(10);
    else
        DefinitionStyle::addDivider(m_layout, 0.15, 20, 8);
    // The icon and gradient title, held to the left by the stretch.
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(gradientIcon("sparkles"_sym, 14), 0, Qt::AlignVCenter);
    auto* title = new GradientLabel(tr("AI Insights"), DefinitionStyle::font(16, QFont::Bold), AppGradients::brand());
    title->setObjectName(QStringLiteral("sectionTitle"));
    title->setHeading(true);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_layout->addLayout(header);

    // The provider line names whoever is configured now, so it follows the settings.
    connect(&m_aiConfig, &AIConfigStore::changed, this, [this] {
        // No provider label exists until an insight block is built, and rebuild clears it; a
        // change at such a time does nothing.
        if (m_providerTitle)
            m_providerTitle->setText(AIProviders::displayName(m_aiConfig.provider()));
    });
}

void AIInsightSection::setState(const std::optional<AIWordInsight>& insight, bool loading,
                                const std::optional<QString>& error)
{
    // Each call rebuilds, even if nothing changed.
    m_insight = insight;
    m_loading = loading;
    m_error = error;
    rebuild();
}

void AIInsightSection::setAddOutcome(std::optional<JournalAddResult> outcome)
{
    // Kept so that a button made by a later rebuild starts with this outcome too.
    m_addOutcome = outcome;
    if (m_addButton)
        m_addButton->setOutcome(outcome);
}

QString AIInsightSection::spokenExplanation(const AIWordInsight& insight)
{
    // The explanation, trimmed, behind a translated "AI insight:" prefix.
    return tr("AI insight: %1").arg(insight.plainExplanation.trimmed());
}

void AIInsightSection::rebuild()
{
    const DefinitionStyle::ColorScope colors(this);
    // The old block goes once the keyboard on it (Retry, say) has moved to
    // the new one.
    const KeyboardPlace place = KeyboardPlace::in(m_state);
    // Taken out of m_state and deleted when rebuild returns, after the keyboard has moved.
    const std::unique_ptr<QWidget> old(std::exchange(m_state, nullptr));
    // Out of the layout meanwhile: the new block's showing lays the window
    // out, whose least size would otherwise hold both.
    if (old)
        m_layout->removeWidget(old.get());
    // Both pointed into the old block; they are cleared so nothing reaches them after it is
    // deleted.
    m_addButton = nullptr;
    m_providerTitle = nullptr;
    // Loading wins over an insight, and an insight over an error; with none of them the section
    // shows only its header.
    if (m_loading)
        m_state = makeLoadingRow();
    else if (m_insight)
        m_state = makeInsightBlock(*m_insight);
    else if (m_error)
        m_state = makeErrorBlock(*m_error);
    if (m_state) {
        m_layout->addWidget(m_state);
        // A child added to a shown widget stays hidden until a later turn, and
        // a hidden child counts for nothing in the size the card grows to now.
        m_state->show();
    }
    place.moveTo(m_state);
}

QWidget* AIInsightSection::makeLoadingRow()
{
    // A stop of the keyboard in both views: where the keyboard waits when
    // Retry, which it was on, gives way to the wait.
    auto* row = new ReadableBlock;
    row->setObjectName(QStringLiteral("aiLoading"));
    // The same text as the label below, so a reader hears what is shown.
    row->setAccessibleName(tr("Loading AI insights..."));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new ActivitySpinner(16), 0, Qt::AlignVCenter);
    layout->addWidget(DefinitionStyle::plainLabel(tr("Loading AI insights..."), DefinitionStyle::font(13),
                                                  DefinitionStyle::secondary()),
                      0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

QWidget* AIInsightSection::makeInsightBlock(const AIWordInsight& insight)
{
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("aiInsight"));
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);

    // Shown only when present and not empty, in capitals.
    if (insight.partOfSpeech && !insight.partOfSpeech->isEmpty()) {
        auto* pos = new GradientLabel(insight.partOfSpeech->toUpper(), trackedFont(12, QFont::Bold), AppGradients::brand());
        pos->setObjectName(QStringLiteral("aiPartOfSpeech"));
        pos->setHeading(true);
        layout->addWidget(pos);
        layout->addSpacing(6);
    }

    auto* explanationRow = new QHBoxLayout;
    explanationRow->setContentsMargins(0, 3, 0, 3);
    explanationRow->setSpacing(10);
    // Stretch 1 gives the number and explanation the row's spare width, pushing the add button to
    // the right.
    auto* explanationTexts = textsIn<QHBoxLayout>(explanationRow, 1, keyboardReadable(),
                                                  QStringLiteral("aiExplanationBlock"),
                                                  spokenExplanation(insight));
    explanationTexts->setContentsMargins(0, 0, 0, 0);
    explanationTexts->setSpacing(10);
    QLabel* number = DefinitionStyle::plainLabel(QStringLiteral("1"), DefinitionStyle::font(13, QFont::DemiBold),
                                                 DefinitionStyle::readable(AppColors::accent().withOpacity(0.6).toQColor()));
    // The number column is 18 wide; with the row's spacing of 10 that makes the 28 by which the
    // details are indented, so they line up with the explanation.
    number->setFixedWidth(18);
    number->setAlignment(Qt::AlignRight | Qt::AlignTop);
    explanationTexts->addWidget(number, 0, Qt::AlignTop);
    QLabel* explanation = DefinitionStyle::plainLabel(insight.plainExplanation, DefinitionStyle::font(13.5),
                                                      DefinitionStyle::primary(), true, true);
    explanation->setObjectName(QStringLiteral("aiExplanation"));
    explanationTexts->addWidget(explanation, 1);
    explanationRow->addSpacing(4);
    // Only when the section offers adding; the button's style follows the section's.
    if (m_offersAdd) {
        m_addButton = new AddToJournalButton(m_style == Style::card ? AddToJournalButton::Style::card
                                                                    : AddToJournalButton::Style::inlineView,
                                             tr("Add AI insight to Journal"));
        m_addButton->setObjectName(QStringLiteral("aiAddButton"));
        // Restores an outcome set before this rebuild.
        m_addButton->setOutcome(m_addOutcome);
        // The click is only forwarded, as addRequested.
        connect(m_addButton, &AddToJournalButton::addClicked, this, &AIInsightSection::addRequested);
        explanationRow->addWidget(m_addButton, 0, Qt::AlignTop);
    }
    layout->addLayout(explanationRow);

    auto* details = new QVBoxLayout;
    details->setContentsMargins(28, 0, 0, 0);
    details->setSpacing(0);
    // Each detail row appears only when its value is present and not empty, and is spoken as
    // label, colon and value.
    if (insight.exampleSentence && !insight.exampleSentence->isEmpty()) {
        addDetailRow(details, keyboardReadable(), QStringLiteral("aiExample"), tr("Example"),
                     DefinitionStyle::plainLabel(*insight.exampleSentence,
                                                 DefinitionStyle::font(13, QFont::Normal, DefinitionStyle::Face::serif, true),
                                                 DefinitionStyle::primary(0.85), true, true));
    }
    if (!insight.synonyms.isEmpty()) {
        addDetailRow(details, keyboardReadable(), QStringLiteral("aiSynonyms"), tr("Synonyms"),
                     DefinitionStyle::plainLabel(insight.synonyms.join(QStringLiteral(", ")), DefinitionStyle::font(13.5),
                                                 DefinitionStyle::primary(), true, true));
    }
    if (!insight.antonyms.isEmpty()) {
        addDetailRow(details, keyboardReadable(), QStringLiteral("aiAntonyms"), tr("Antonyms"),
                     DefinitionStyle::plainLabel(insight.antonyms.join(QStringLiteral(", ")), DefinitionStyle::font(13.5),
                                                 DefinitionStyle::primary(), true, true));
    }
    layout->addLayout(details);

    // A faint divider separates the insight from the provider line.
    DefinitionStyle::addDivider(layout, 0.1, 8, 6);
    auto* provider = new QHBoxLayout;
    provider->setSpacing(5);
    auto* icon = new QLabel;
    Symbols::apply(icon, "sparkles"_sym, 9, DefinitionStyle::secondary(0.45));
    provider->addWidget(icon, 0, Qt::AlignVCenter);
    // Named from the store's current provider and kept in m_providerTitle, so settings changes
    // reach it.
    m_providerTitle = DefinitionStyle::plainLabel(AIProviders::displayName(m_aiConfig.provider()),
                                                  DefinitionStyle::font(10, QFont::Medium),
                                                  DefinitionStyle::secondary(0.45));
    m_providerTitle->setObjectName(QStringLiteral("aiProvider"));
    provider->addWidget(m_providerTitle, 0, Qt::AlignVCenter);
    provider->addStretch(1);
    layout->addLayout(provider);
    return block;
}

QWidget* AIInsightSection::makeErrorBlock(const QString& message)
{
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("aiError"));
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(10);

    // Where keyboardReadable() holds, the keyboard stop speaks the message alone.
    auto* line = textsIn<QHBoxLayout>(layout, 0, keyboardReadable(), QStringLiteral("aiErrorBlock"), message);
    line->setContentsMargins(0, 0, 0, 0);
    // The card style uses a spacing of 10 and an 18-wide, right-aligned icon, matching the
    // insight's number column.
    line->setSpacing(m_style == Style::card ? 10 : 8);
    auto* icon = new QLabel;
    Symbols::apply(icon, "exclamationmark.triangle.fill"_sym, 12, DefinitionStyle::orange());
    if (m_style == Style::card) {
        icon->setFixedWidth(18);
        icon->setAlignment(Qt::AlignRight | Qt::AlignTop);
    }
    line->addWidget(icon, 0, Qt::AlignTop);
    QLabel* text = DefinitionStyle::plainLabel(message, DefinitionStyle::font(12), DefinitionStyle::secondary(), true);
    text->setObjectName(QStringLiteral("aiErrorText"));
    line->addWidget(text, 1);

    // Retry appears only when offered; its click is forwarded as retryRequested.
    if (m_offersRetry) {
        auto* retry = new QPushButton(tr("Retry"));
        retry->setObjectName(QStringLiteral("aiRetryButton"));
        retry->setIcon(Symbols::icon("arrow.clockwise"_sym, 12, DefinitionStyle::primary(0.8)));
        retry->setFont(DefinitionStyle::font(12, QFont::Medium));
        retry->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(retry, &QPushButton::clicked, this, &AIInsightSection::retryRequested);
        layout->addWidget(retry, 0, Qt::AlignLeft);
    }
    return block;
}
