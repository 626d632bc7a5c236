#include "views/welcome/WelcomeTriggersStep.h"

#include "services/input/TriggerManager.h"
#include "utilities/TriggerMethod.h"
#include "views/welcome/WelcomeTriggerCard.h"
#include "views/widgets/AccessibleRoles.h"

#include <QVBoxLayout>

WelcomeTriggersStep::WelcomeTriggersStep(TriggerManager& triggers, QWidget* parent)
    : QWidget(parent), m_triggers(triggers)
{
    // A screen reader hears the cards as one choice.
    AccessibleRoles::markGroup(this, QStringLiteral("Lookup shortcut"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(10);
    for (TriggerMethod method : TriggerMethods::allCases()) {
        auto* card = new WelcomeTriggerCard(TriggerMethods::storedValue(method), TriggerMethods::displayName(method),
                                            TriggerMethods::detailText(method), this);
        connect(card, &WelcomeTriggerCard::clicked, this, [this, method] {
            m_triggers.setTriggerMethod(method);
            refresh();
        });
        column->addWidget(card);
        m_cards.append(card);
    }
    column->addStretch();
    refresh();
}

void WelcomeTriggersStep::refresh()
{
    const QString current = TriggerMethods::storedValue(m_triggers.triggerMethod());
    for (WelcomeTriggerCard* card : std::as_const(m_cards)) {
        card->setSelected(card->rawValue() == current);
    }
}
