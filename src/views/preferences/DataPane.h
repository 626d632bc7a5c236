#pragma once

#include <QWidget>

#include <functional>

class AIInsightCache;
class AIRecommendationCache;
class WordImageCache;

// The Data & Caches pane: one card per local cache of the AI and picture
// services, each with a "Clear" that empties that cache alone, at once.
class DataPane : public QWidget
{
    Q_OBJECT

public:
    // The caches (the app's) outlive the pane.
    DataPane(WordImageCache& pictures, AIInsightCache& insights, AIRecommendationCache& recommendations,
             QWidget* parent = nullptr);

    // One cache card: its title, a line of detail and a "Clear" button that
    // runs `clear`.
    static QWidget* cacheRow(const QString& title, const QString& detail, std::function<void()> clear,
                             QWidget* parent);
};
