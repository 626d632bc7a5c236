#pragma once

#include "app/LookupRoad.h"

#include <QStringList>
#include <QWidget>

// A lookup road that records, in order, what the app delegate asked of it.
class FakeLookupRoad : public LookupRoad
{
public:
    explicit FakeLookupRoad(QStringList* calls) : m_calls(calls) {}

    void listenForGestures() override { m_calls->append(QStringLiteral("listenForGestures")); }
    void startSelectionPoll() override { m_calls->append(QStringLiteral("startSelectionPoll")); }
    void unregisterTriggers() override { m_calls->append(QStringLiteral("unregisterTriggers")); }
    void stopSelectionPoll() override { m_calls->append(QStringLiteral("stopSelectionPoll")); }
    void closeCard(bool fade) override { m_calls->append(fade ? QStringLiteral("closeCard(fade)") : QStringLiteral("closeCard")); }
    bool isCardWindow(const QWidget* window) const override { return window && window == cardWindow; }
    void lookupWordAndShowPopup(const QString& text) override { m_calls->append(QStringLiteral("popup:") + text); }
    void lookupWord(const QString& text) override { m_calls->append(QStringLiteral("lookupWord:") + text); }
    bool hasAccessibilityPermission() const override { return permission; }
    void openAccessibilitySettings() override { m_calls->append(QStringLiteral("openAccessibilitySettings")); }

    bool permission = true;
    QWidget* cardWindow = nullptr;

private:
    QStringList* m_calls;
};
