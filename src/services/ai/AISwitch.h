#pragma once

#include <QObject>

// AI switched on or off, and whether it can answer: what the main window's
// capsule shows and flips. AIConfigStore is the app's; tests hand a fake.
// Main thread only.
class AISwitch : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isEnabled() const = 0;
    // Saved at once on every assignment.
    virtual void setEnabled(bool enabled) = 0;
    // AI switched on and a key known for the chosen provider.
    virtual bool hasValidConfig() const = 0;

signals:
    // Any change of isEnabled, the provider or a provider's key state.
    void changed();
};
