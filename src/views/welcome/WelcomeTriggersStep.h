#pragma once

#include <QList>
#include <QWidget>

class TriggerManager;
class WelcomeTriggerCard;

// The welcome flow's second step: one card per lookup gesture. A click stores
// the gesture at once in the gesture manager, finished flow or not.
class WelcomeTriggersStep : public QWidget
{
    Q_OBJECT

public:
    // The manager is the app's and outlives the step.
    explicit WelcomeTriggersStep(TriggerManager& triggers, QWidget* parent = nullptr);

    // Marks the card of the current gesture; the others lose their mark.
    void refresh();
    QList<WelcomeTriggerCard*> cards() const { return m_cards; }

private:
    TriggerManager& m_triggers;
    QList<WelcomeTriggerCard*> m_cards;
};
