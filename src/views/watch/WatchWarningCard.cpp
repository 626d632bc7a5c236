#include "views/watch/WatchWarningCard.h"

#include "utilities/AppColors.h"
#include "views/card/DefinitionStyle.h"
#include "views/widgets/ReadableBlock.h"
#include "views/widgets/Symbols.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

WatchWarningCard::WatchWarningCard(const QString& name, const QString& titleName, const QString& detailName,
                                   QWidget* parent)
    : RoundedBox(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFill(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.25f));
    setRadius(12);
    setObjectName(name);
    setMaximumWidth(420);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(12);
    auto* icon = new QLabel;
    Symbols::apply(icon, "exclamationmark.triangle.fill"_sym, 32, DefinitionStyle::orange());
    m_column->addWidget(icon, 0, Qt::AlignHCenter);
    // What it says is a keyboard stop, read whole: alone in the tab, it is
    // all a reader's user would find there.
    m_texts = new ReadableBlock(this);
    m_texts->setObjectName(name + QStringLiteral("Texts"));
    auto* texts = new QVBoxLayout(m_texts);
    texts->setContentsMargins(4, 4, 4, 4);
    texts->setSpacing(m_column->spacing());
    m_title = DefinitionStyle::plainLabel(QString(), DefinitionStyle::font(14, QFont::Medium),
                                          DefinitionStyle::primary());
    m_title->setObjectName(titleName);
    texts->addWidget(m_title, 0, Qt::AlignHCenter);
    m_detail =
        DefinitionStyle::plainLabel(QString(), DefinitionStyle::font(12), DefinitionStyle::secondary(), true);
    m_detail->setObjectName(detailName);
    m_detail->setAlignment(Qt::AlignHCenter);
    texts->addWidget(m_detail);
    m_column->addWidget(m_texts);
}

void WatchWarningCard::setTexts(const QString& title, const QString& detail)
{
    m_title->setText(title);
    m_detail->setText(detail);
    const bool ended = title.endsWith(QLatin1Char('.')) || title.endsWith(QLatin1Char('!')) ||
                       title.endsWith(QLatin1Char('?'));
    m_texts->setAccessibleName(
        title.isEmpty() ? detail : title + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) + detail);
}

QPushButton* WatchWarningCard::addButton(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                         "border-radius: 6px; padding: 6px 14px; }")
                              .arg(AppColors::accent().toQColor().name()));
    m_column->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

void WatchWarningCard::centreIn(const QRect& area)
{
    const QSize hint = sizeHint().boundedTo(area.size());
    setGeometry(
        QRect(QPoint(area.center().x() - hint.width() / 2, area.center().y() - hint.height() / 2), hint));
    raise();
}
