#include "views/card/MeaningList.h"

#include "utilities/AppColors.h"
#include "utilities/AppGradients.h"
#include "views/card/AddedDefinitions.h"
#include "views/card/DefinitionBuildingBlocks.h"
#include "views/card/DefinitionStyle.h"
#include "views/card/WrappedTextLabel.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/widgets/GradientLabel.h"
#include "views/widgets/ReadableBlock.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QFont headingFont()
{
    QFont font = DefinitionStyle::font(12, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}
// Counts the layout requests the application delivers while it exists.
class LayoutRequestCounter : public QObject
{
public:
    LayoutRequestCounter() { QCoreApplication::instance()->installEventFilter(this); }
    int handled = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++handled;
        return false;
    }
};
} // namespace

MeaningList::MeaningList(const DictionaryResult& result, const Options& options, AddedDefinitions* marks,
                         QWidget* parent)
    : QWidget(parent), m_result(result), m_options(options), m_marks(marks)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    for (int m = 0; m < int(m_result.meanings.size()); ++m) {
        const int count = int(m_result.meanings[size_t(m)].definitions.size());
        if (count == 0) {
            m_rows.append({m, -1}); // a heading of its own
        }
        for (int i = 0; i < count; ++i) {
            m_rows.append({m, i});
        }
    }
    if (!options.firstScreenful.isValid()) {
        completeRows();
        return;
    }
    // Each row's text is laid out several times before it is drawn (its
    // hints, then its height for the width), so a row below the first
    // screenful costs as much as one in it: the list stops at the first row
    // that reaches past the screenful, which is then measured as overflowing.
    while (!isComplete()) {
        addRow(m_rows.at(m_next++));
        // A row added to a meaning's block leaves the list's own measure as
        // it was; only the block knows it changed.
        m_layout->invalidate();
        if (m_layout->totalHeightForWidth(options.firstScreenful.width()) > options.firstScreenful.height())
            break;
    }
}

void MeaningList::addRow(const RowRef& row)
{
    // A long result has hundreds of widgets, each named as it is made.
    AccessibleRoles::makeQuietly([this, &row] { addRowNow(row); });
}

void MeaningList::addRowNow(const RowRef& row)
{
    // Rows added after the first paint are built outside their view's scope.
    const DefinitionStyle::ColorScope colors(this);
    if (row.meaning != m_blockMeaning) {
        if (m_blockMeaning >= 0)
            DefinitionStyle::addDivider(m_layout, 0.15, 12, 12);
        m_blockMeaning = row.meaning;
        m_block = new QVBoxLayout;
        m_block->setSpacing(10);
        const Meaning& meaning = m_result.meanings[size_t(row.meaning)];
        auto* heading = new GradientLabel(meaning.partOfSpeech.toUpper(), headingFont(), AppGradients::brand());
        heading->setObjectName(QStringLiteral("partOfSpeech"));
        heading->setHeading(true);
        m_block->addWidget(heading);
        m_layout->addLayout(m_block);
    }
    if (row.definition >= 0)
        m_block->addWidget(
            makeRow(m_result.meanings[size_t(row.meaning)], row.definition, m_options, m_marks));
}

void MeaningList::completeRows()
{
    if (isVisible()) {
        addLaterRows();
        return;
    }
    while (m_next < m_rows.size())
        addRow(m_rows.at(m_next++));
}

void MeaningList::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // Drawn once: what is on screen stays, the rest below it follows.
    if (!isComplete() && !m_laterScheduled) {
        m_laterScheduled = true;
        QTimer::singleShot(0, this, &MeaningList::addLaterRows);
    }
}

void MeaningList::addLaterRows()
{
    if (isComplete())
        return;
    // The rest is built off screen and goes into the shown list once: every
    // row added to a shown, word-wrapped list lays the whole list out again,
    // and a frame drawn between those passes shows rows squeezed over each
    // other.
    auto* rest = new QWidget;
    rest->setObjectName(QStringLiteral("laterRows"));
    auto* restLayout = new QVBoxLayout(rest);
    restLayout->setContentsMargins(0, 0, 0, 0);
    restLayout->setSpacing(0);
    QVBoxLayout* host = m_layout;
    if (m_rows.at(m_next).meaning == m_blockMeaning) {
        // The meaning on screen goes on: its rows keep their spacing.
        auto* continued = new QVBoxLayout;
        continued->setSpacing(m_block->spacing());
        restLayout->addLayout(continued);
        host = m_block;
        m_block = continued;
    }
    QVBoxLayout* const shownLayout = m_layout;
    m_layout = restLayout;
    const qsizetype firstLaterStop = m_stops.size();
    while (m_next < m_rows.size())
        addRow(m_rows.at(m_next++));
    m_layout = shownLayout;
    host->addWidget(rest);
    // Put in the shown list, the rows go last in the window's Tab order, past
    // what lies below the list (the card's AI section): they go back after
    // the rows above them.
    for (qsizetype i = std::max<qsizetype>(firstLaterStop, 1); i < m_stops.size(); ++i)
        QWidget::setTabOrder(m_stops.at(i - 1), m_stops.at(i));
    AccessibleRoles::showAsOne(rest);
    settleLayout();
}

void MeaningList::settleLayout()
{
    // A change of size travels up one widget per posted layout request, and
    // requests posted while others are handled wait for the next round; all
    // rounds run here, before the event loop can draw a frame with the list
    // squeezed into its old height.
    LayoutRequestCounter counter;
    // A few rounds reach the window; the bound only guards against layouts
    // that keep asking each other.
    for (int round = 0; round < 16; ++round) {
        counter.handled = 0;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (counter.handled == 0)
            break;
    }
}

// A list laid out at a width given in advance gives every text its width:
// the texts need not work one out for themselves.
void MeaningList::takeWidthFromList(QLabel* label)
{
    auto* wrapped = dynamic_cast<WrappedTextLabel*>(label);
    if (!wrapped || !m_options.firstScreenful.isValid())
        return;
    wrapped->setWidthFromLayout(true);
    if (m_textWidth > 0)
        wrapped->setExpectedWidth(m_textWidth);
}

void MeaningList::measureTextWidth(QWidget* row, QWidget* reading, QLabel* text)
{
    if (m_textWidth >= 0 || !m_options.firstScreenful.isValid())
        return;
    // Every row has the same columns: placing the first one across the list
    // (sizes only, no text laid out) gives the width of every text column.
    row->layout()->setGeometry(QRect(0, 0, m_options.firstScreenful.width(), row->layout()->minimumSize().height()));
    // A hidden widget lays out its own insides only once shown.
    if (reading != row)
        reading->layout()->setGeometry(QRect(QPoint(0, 0), reading->size()));
    m_textWidth = text->width();
    // The texts' class has no meta-object of its own: every label is found.
    for (QLabel* label : row->findChildren<QLabel*>()) {
        if (auto* wrapped = dynamic_cast<WrappedTextLabel*>(label))
            wrapped->setExpectedWidth(m_textWidth);
    }
    // The nested layouts keep the hints they just read.
    for (QLayout* nested : row->findChildren<QLayout*>())
        nested->invalidate();
}

QWidget* MeaningList::makeRow(const Meaning& meaning, int index, const Options& options, AddedDefinitions* marks)
{
    const Definition& definition = meaning.definitions[size_t(index)];
    const QString key = definitionRowKey(options.sectionKey, meaning.partOfSpeech, index);

    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("definitionRow"));
    row->setProperty("rowKey", key);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(10);
    // The number and the texts; where the keyboard reads the list, one stop
    // a reader hears whole, beside its add button.
    QWidget* reading = row;
    QHBoxLayout* readingLayout = layout;
    if (options.keyboardReadable) {
        auto* block = new ReadableBlock;
        block->setObjectName(QStringLiteral("definitionBlock"));
        block->setAccessibleName(spokenDefinition(meaning.partOfSpeech, index, definition));
        readingLayout = new QHBoxLayout(block);
        readingLayout->setContentsMargins(0, 0, 0, 0);
        readingLayout->setSpacing(10);
        layout->addWidget(block, 1);
        reading = block;
        m_stops.append(block);
    }

    QLabel* number = DefinitionStyle::plainLabel(QLocale().toString(index + 1),
                                                 DefinitionStyle::font(13, QFont::DemiBold, DefinitionStyle::Face::rounded),
                                                 DefinitionStyle::readable(AppColors::accent().withOpacity(0.6).toQColor()));
    number->setFixedWidth(18);
    number->setAlignment(Qt::AlignRight | Qt::AlignTop);
    readingLayout->addWidget(number, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    QLabel* text = DefinitionStyle::plainLabel(definition.definition, DefinitionStyle::font(13.5),
                                               DefinitionStyle::primary(), true, true);
    text->setObjectName(QStringLiteral("definitionText"));
    takeWidthFromList(text);
    texts->addWidget(text);
    if (definition.example && !definition.example->isEmpty()) {
        auto* example = new QVBoxLayout;
        example->setSpacing(2);
        auto* label = new GradientLabel(tr("Example"), DefinitionStyle::font(12, QFont::DemiBold), AppGradients::brand());
        example->addWidget(label);
        QLabel* sentence = DefinitionStyle::plainLabel(
            exampleForDisplay(*definition.example),
            DefinitionStyle::font(13, QFont::Normal, DefinitionStyle::Face::serif, true), DefinitionStyle::primary(0.85),
            true, true);
        sentence->setObjectName(QStringLiteral("exampleText"));
        takeWidthFromList(sentence);
        example->addWidget(sentence);
        texts->addLayout(example);
    }
    readingLayout->addLayout(texts, 1);

    if (options.addButtons) {
        layout->addSpacing(4);
        auto* button = new AddToJournalButton(options.buttonStyle, tr("Add this definition to Journal"));
        button->setObjectName(QStringLiteral("addButton"));
        QString subject = tr("definition %1 of %2").arg(index + 1).arg(m_result.word);
        if (!meaning.partOfSpeech.isEmpty())
            subject += QStringLiteral(" (") + meaning.partOfSpeech + QLatin1Char(')');
        if (!options.sectionKey.isEmpty())
            subject += QStringLiteral(", ") + options.sectionKey;
        button->setSubject(subject);
        button->setOutcome(marks->outcome(key));
        layout->addWidget(button, 0, Qt::AlignTop);
        m_stops.append(button);
        connect(marks, &AddedDefinitions::changed, button, [button, marks, key](const QString& changed) {
            if (changed == key)
                button->setOutcome(marks->outcome(key));
        });
        const QString partOfSpeech = meaning.partOfSpeech;
        const QString definitionText = definition.definition;
        const QString exampleText = definition.example.value_or(QString());
        connect(button, &AddToJournalButton::addClicked, this, [this, key, definitionText, partOfSpeech, exampleText] {
            emit addRequested(key, definitionText, partOfSpeech, exampleText);
        });
    }
    measureTextWidth(row, reading, text);
    return row;
}
