#include "views/preferences/PreferencesStyle.h"

#include "utilities/AppGradients.h"
#include "views/widgets/GradientLabel.h"
#include "views/widgets/GradientPainter.h"
#include "views/widgets/ReadableBlock.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
bool isDark(const QWidget* widget)
{
    return SystemColors::windowBackground(widget).lightnessF() < 0.5;
}

void setSecondary(QLabel* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SystemColors::secondary(label));
    label->setPalette(palette);
}
} // namespace

QFont PreferencesStyle::font(const QWidget* reference, int pixelSize, QFont::Weight weight)
{
    QFont result = reference ? reference->font() : QFont();
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    return result;
}

QWidget* PreferencesStyle::paneTitle(const QString& title, SymbolName icon, QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("paneTitle"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* symbol = new QLabel(header);
    symbol->setObjectName(QStringLiteral("paneTitleSymbol"));
    Symbols::apply(symbol, icon, 14, AppGradients::brand());
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* text = new GradientLabel(title, font(header, 17, QFont::Bold), AppGradients::brand(), header);
    text->setObjectName(QStringLiteral("paneTitleText"));
    text->setHeading(true);
    text->setAccessibleName(title);
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return header;
}

QLabel* PreferencesStyle::heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font(parent, 14, QFont::DemiBold));
    return label;
}

QLabel* PreferencesStyle::secondaryText(const QString& text, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font(parent, pixelSize));
    setSecondary(label);
    return label;
}

QWidget* PreferencesStyle::statusLabel(SymbolName symbol, const QString& text, const QColor& color,
                                       int pixelSize, QWidget* parent)
{
    // A stop of the keyboard, as wide as what it shows: nothing else near it
    // takes the keyboard, and a reader would not hear it.
    auto* box = new ReadableBlock(parent);
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(box);
    // Room for the focus ring around the symbol and the text.
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(5);
    auto* icon = new QLabel(box);
    Symbols::apply(icon, symbol, pixelSize + 1, color);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* label = new QLabel(text, box);
    label->setObjectName(QStringLiteral("statusText"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font(parent, pixelSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    row->addWidget(label, 0, Qt::AlignVCenter);
    box->setAccessibleName(text);
    return box;
}

QPushButton* PreferencesStyle::borderedButton(const QString& text, std::optional<QColor> tint, int pixelSize,
                                              QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    pointingHandCursor(button);
    const QColor primary = SystemColors::primary(button);
    const QColor base = tint ? *tint : primary;
    const QColor fill =
        tint ? SystemColors::withOpacity(*tint, 0.14) : SystemColors::controlBackground(button);
    const QColor pressed = SystemColors::withOpacity(base, tint ? 0.26 : 0.1);
    const QColor border = SystemColors::withOpacity(base, tint ? 0.4 : 0.22);
    const QColor label = tint ? *tint : primary;
    const int vertical = pixelSize <= 11 ? 3 : 5;
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                       " padding: %5px 12px; font-size: %6px; }"
                       "QPushButton:pressed { background: %4; }"
                       "QPushButton:focus { border: 1.5px solid %7; }")
            .arg(fill.name(QColor::HexArgb), label.name(QColor::HexArgb), border.name(QColor::HexArgb),
                 pressed.name(QColor::HexArgb))
            .arg(vertical)
            .arg(pixelSize)
            .arg(SystemColors::withOpacity(tint ? *tint : SystemColors::accent(button), 0.8)
                     .name(QColor::HexArgb)));
    return button;
}

QColor PreferencesStyle::orange(const QWidget* widget)
{
    return isDark(widget) ? QColor(255, 159, 10) : QColor(230, 126, 0);
}

QColor PreferencesStyle::red(const QWidget* widget)
{
    return isDark(widget) ? QColor(255, 69, 58) : QColor(215, 45, 35);
}
