/*
 * Builds the headword row. A title group holds the word and an optional accessory, followed by the
 * speaker button, a stretch and, in card style only, a close button. In card style the title group
 * is a WindowDragArea. Button clicks are forwarded as the pronounceClicked and closeClicked
 * signals. setContent can be called again and again: it replaces the accessory each time and
 * leaves the buttons in place. setPlaying swaps the speaker icon between its idle and playing
 * symbols.
 */
#include "views/card/DefinitionHeader.h"

#include "utilities/AppGradients.h"
#include "views/card/DefinitionBuildingBlocks.h"
#include "views/card/DefinitionStyle.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/widgets/BareIconButton.h"
#include "views/widgets/GradientPainter.h"
#include "views/card/PhraseBadge.h"
#include "views/widgets/Symbols.h"
#include "views/card/WindowDragArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {
QToolButton* symbolButton(int size)
{
    auto* button = new BareIconButton;
    // Reached with Tab, never taken by a click (the pointer stays with the text).
    button->setFocusPolicy(Qt::TabFocus);
    // The button is 8 px larger than its icon each way, so an icon of 14 gives a 22×22 button.
    button->setFixedSize(size + 8, size + 8);
    button->setIconSize(QSize(size, size));
    return button;
}

void showSymbol(QToolButton* button, SymbolName name, int size, const BrandGradient& gradient)
{
    QIcon icon;
    // Pixmaps at ratios 1 and 2 let the icon pick a sharp one on high-density screens. The
    // property keeps the symbol's name on the button.
    for (qreal dpr : {1.0, 2.0})
        icon.addPixmap(Symbols::pixmap(name, size, gradient, dpr));
    button->setIcon(icon);
    button->setProperty(Symbols::propertyName, name.toString());
}
} // namespace

DefinitionHeader::DefinitionHeader(Style style, QWidget* parent) : QWidget(parent), m_style(style)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    QWidget* titleGroup = style == Style::card ? new WindowDragArea : new QWidget;
    titleGroup->setObjectName(QStringLiteral("titleGroup"));
    // m_title is kept so that setContent can later append the accessory after the word.
    m_title = new QHBoxLayout(titleGroup);
    m_title->setContentsMargins(0, 0, 0, 0);
    m_title->setSpacing(8);
    m_word = DefinitionStyle::plainLabel(QString(), DefinitionStyle::font(22, QFont::Bold, DefinitionStyle::Face::rounded),
                                         DefinitionStyle::primary());
    m_word->setObjectName(QStringLiteral("word"));
    AccessibleRoles::markToolTipSaysName(m_word);
    m_title->addWidget(m_word, 0, Qt::AlignVCenter);
    layout->addWidget(titleGroup, 0);

    m_speaker = symbolButton(14);
    m_speaker->setObjectName(QStringLiteral("pronounceButton"));
    m_speaker->setToolTip(style == Style::card ? tr("Pronounce word") : tr("Pronounce"));
    m_speaker->setAccessibleName(m_speaker->toolTip());
    if (style == Style::card)
        pointingHandCursor(m_speaker);
    connect(m_speaker, &QToolButton::clicked, this, &DefinitionHeader::pronounceClicked);
    layout->addWidget(m_speaker, 0, Qt::AlignVCenter);
    // This sets the speaker's initial icon, so it must come after m_speaker is created.
    setPlaying(false);

    layout->addStretch(1);

    // Only the card gets a close button. The inline view ends with the stretch.
    if (style == Style::card) {
        auto* close = symbolButton(16);
        close->setObjectName(QStringLiteral("closeButton"));
        close->setAccessibleName(tr("Close"));
        Symbols::apply(close, "xmark.circle.fill"_sym, 16, DefinitionStyle::secondary(0.5));
        pointingHandCursor(close);
        connect(close, &QToolButton::clicked, this, &DefinitionHeader::closeClicked);
        layout->addWidget(close, 0, Qt::AlignVCenter);
    }
}

void DefinitionHeader::setContent(const QString& word, const std::optional<DictionaryResult>& result)
{
    const DefinitionStyle::ColorScope colors(this);
    m_word->setText(word);
    m_word->setToolTip(word);
    // A long phrase may shrink (clipped, whole in its tooltip) so the buttons stay in the view.
    m_word->setMinimumWidth(qMin(m_word->sizeHint().width(), 60));
    // The previous accessory is removed first, so repeated calls never stack badges or brackets.
    // Reset to null, it stays null when no new accessory applies.
    delete m_accessory;
    m_accessory = nullptr;

    // Any space marks the word as a phrase, and the badge is shown even when a pronunciation
    // exists.
    if (word.contains(QLatin1Char(' '))) {
        m_accessory = new PhraseBadge;
    } else if (const std::optional<QString> phonetic = pronunciationText(result)) {
        // The pronunciation is wrapped in square brackets.
        m_accessory = DefinitionStyle::plainLabel(QLatin1Char('[') + *phonetic + QLatin1Char(']'),
                                                  DefinitionStyle::font(14, QFont::Light, DefinitionStyle::Face::serif),
                                                  DefinitionStyle::secondary());
    }
    // Whichever accessory was made joins the title layout right after the word.
    if (m_accessory) {
        m_accessory->setObjectName(QStringLiteral("wordAccessory"));
        m_title->addWidget(m_accessory, 0, Qt::AlignVCenter);
    }
}

void DefinitionHeader::setPlaying(bool playing)
{
    showSymbol(m_speaker, playing ? "speaker.wave.3.fill"_sym : "speaker.wave.2.fill"_sym, 14, AppGradients::brand());
}

void DefinitionHeader::setPronounceVisible(bool visible)
{
    m_speaker->setVisible(visible);
}
