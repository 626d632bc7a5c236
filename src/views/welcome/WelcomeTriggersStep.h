#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class WelcomeTriggerCard;

// The welcome flow's second step: one card per lookup gesture. A click stores
// the gesture at once through the setter, finished flow or not.
class WelcomeTriggersStep : public QWidget
{
    Q_OBJECT

public:
    struct Method
    {
        QString rawValue;
        QString title;
        QString description;
    };

    WelcomeTriggersStep(QList<Method> methods, std::function<QString()> triggerMethod,
                        std::function<void(const QString& rawValue)> setTriggerMethod, QWidget* parent = nullptr);

    // Marks the card of the current gesture; the others lose their mark.
    void refresh();
    QList<WelcomeTriggerCard*> cards() const { return m_cards; }

private:
    std::function<QString()> m_triggerMethod;
    std::function<void(const QString&)> m_setTriggerMethod;
    QList<WelcomeTriggerCard*> m_cards;
};
