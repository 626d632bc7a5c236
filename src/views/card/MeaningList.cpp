#include "views/card/MeaningList.h"

#include "utilities/AppColors.h"
#include "utilities/AppGradients.h"
#include "views/card/AddedDefinitions.h"
#include "views/card/DefinitionBuildingBlocks.h"
#include "views/card/DefinitionStyle.h"
#include "views/widgets/GradientLabel.h"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace {
QFont headingFont()
{
    QFont font = DefinitionStyle::font(12, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}
} // namespace

MeaningList::MeaningList(const DictionaryResult& result, const Options& options, AddedDefinitions* marks,
                         QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (size_t m = 0; m < result.meanings.size(); ++m) {
        const Meaning& meaning = result.meanings[m];
        if (m > 0)
            DefinitionStyle::addDivider(layout, 0.15, 12, 12);
        auto* block = new QVBoxLayout;
        block->setSpacing(10);
        auto* heading = new GradientLabel(meaning.partOfSpeech.toUpper(), headingFont(), AppGradients::brand());
        heading->setObjectName(QStringLiteral("partOfSpeech"));
        block->addWidget(heading);
        for (size_t i = 0; i < meaning.definitions.size(); ++i)
            block->addWidget(makeRow(meaning, int(i), options, marks));
        layout->addLayout(block);
    }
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

    QLabel* number = DefinitionStyle::plainLabel(QLocale().toString(index + 1),
                                                 DefinitionStyle::font(13, QFont::DemiBold, DefinitionStyle::Face::rounded),
                                                 AppColors::accent().withOpacity(0.6).toQColor());
    number->setFixedWidth(18);
    number->setAlignment(Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(number, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    QLabel* text = DefinitionStyle::plainLabel(definition.definition, DefinitionStyle::font(13.5),
                                               DefinitionStyle::primary(), true, true);
    text->setObjectName(QStringLiteral("definitionText"));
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
        example->addWidget(sentence);
        texts->addLayout(example);
    }
    layout->addLayout(texts, 1);

    if (options.addButtons) {
        layout->addSpacing(4);
        auto* button = new AddToJournalButton(options.buttonStyle, tr("Add this definition to Journal"));
        button->setObjectName(QStringLiteral("addButton"));
        button->setOutcome(marks->outcome(key));
        layout->addWidget(button, 0, Qt::AlignTop);
        connect(marks, &AddedDefinitions::changed, button, [button, marks, key](const QString& changed) {
            if (changed == key)
                button->setOutcome(marks->outcome(key));
        });
        const QString partOfSpeech = meaning.partOfSpeech;
        const QString definitionText = definition.definition;
        const QString exampleText = definition.example.value_or(QString());
        connect(button, &QToolButton::clicked, this, [this, key, definitionText, partOfSpeech, exampleText] {
            emit addRequested(key, definitionText, partOfSpeech, exampleText);
        });
    }
    return row;
}
