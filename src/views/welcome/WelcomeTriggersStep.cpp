#include "views/welcome/WelcomeTriggersStep.h"

#include "views/welcome/WelcomeTriggerCard.h"

#include <QVBoxLayout>

WelcomeTriggersStep::WelcomeTriggersStep(QList<Method> methods, std::function<QString()> triggerMethod,
                                         std::function<void(const QString&)> setTriggerMethod, QWidget* parent)
    : QWidget(parent), m_triggerMethod(std::move(triggerMethod)), m_setTriggerMethod(std::move(setTriggerMethod))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(10);
    for (const Method& method : std::as_const(methods)) {
        auto* card = new WelcomeTriggerCard(method.rawValue, method.title, method.description, this);
        connect(card, &WelcomeTriggerCard::clicked, this, [this, raw = method.rawValue] {
            if (m_setTriggerMethod) {
                m_setTriggerMethod(raw);
            }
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
    const QString current = m_triggerMethod ? m_triggerMethod() : QString();
    for (WelcomeTriggerCard* card : std::as_const(m_cards)) {
        card->setSelected(card->rawValue() == current);
    }
}
