#include "views/preferences/DataPane.h"

#include "services/ai/AIInsightCache.h"
#include "services/ai/AIRecommendationCache.h"
#include "services/pictures/WordImageCache.h"
#include "views/preferences/PreferencesStyle.h"
#include "views/widgets/RoundedBox.h"
#include "views/widgets/SystemColors.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DataPane::DataPane(WordImageCache& pictureCache, AIInsightCache& insightCache,
                   AIRecommendationCache& recommendationCache, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dataPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(
        PreferencesStyle::paneTitle(QStringLiteral("Data & Caches"), "internaldrive"_sym, this));
    column->addWidget(PreferencesStyle::secondaryText(
        QStringLiteral("Clear local caches to free space or force fresh content on the next lookup."), 12,
        this));

    auto* cards = new QVBoxLayout();
    cards->setSpacing(12);
    QWidget* images = cacheRow(
        QStringLiteral("Word of the Day images"),
        QStringLiteral("Downloaded Unsplash thumbnails and any AI-generated card backgrounds."),
        [&pictureCache] { pictureCache.clearAll(); }, this);
    images->setObjectName(QStringLiteral("cacheRow_images"));
    cards->addWidget(images);
    QWidget* insights = cacheRow(
        QStringLiteral("AI definition insights"),
        QStringLiteral("Cached popup explanations from your AI provider."),
        [&insightCache] { insightCache.clearAll(); }, this);
    insights->setObjectName(QStringLiteral("cacheRow_insights"));
    cards->addWidget(insights);
    QWidget* recommendations = cacheRow(
        QStringLiteral("AI word recommendations"),
        QStringLiteral("Cached Word of the Day and Recommended word suggestions."),
        [&recommendationCache] { recommendationCache.clearAll(); }, this);
    recommendations->setObjectName(QStringLiteral("cacheRow_recommendations"));
    cards->addWidget(recommendations);
    column->addLayout(cards);
}

QWidget* DataPane::cacheRow(const QString& title, const QString& detail, std::function<void()> clear,
                            QWidget* parent)
{
    auto* card = new RoundedBox(parent);
    card->setRadius(8);
    card->setFill(SystemColors::withOpacity(SystemColors::secondary(parent), 0.06));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    auto* titleLabel = PreferencesStyle::heading(title, card);
    titleLabel->setObjectName(QStringLiteral("cacheTitle"));
    column->addWidget(titleLabel);
    column->addWidget(PreferencesStyle::secondaryText(detail, 11, card));
    QPushButton* button = PreferencesStyle::borderedButton(QStringLiteral("Clear"), std::nullopt, 11, card);
    button->setObjectName(QStringLiteral("clearCacheButton"));
    button->setAccessibleName(QStringLiteral("Clear ") + title);
    QObject::connect(button, &QPushButton::clicked, card, [clear = std::move(clear)] { clear(); });
    column->addWidget(button, 0, Qt::AlignLeft);
    return card;
}
