#pragma once

#include "models/CEFRLevel.h"

#include <QObject>

// The learner's level, kept under "cefrUserLevelRaw" in the settings and
// published to the views. Main thread only.
//
// Nothing is stored until a level is first set; a missing or unknown stored
// text reads as B1 and is left as it is.
class CEFRSettingsStore : public QObject
{
    Q_OBJECT

public:
    // Reads the setting once. The app makes one (AppServices); tests make
    // their own to start from given settings.
    explicit CEFRSettingsStore(QObject* parent = nullptr);

    CEFRLevel userLevel() const { return m_userLevel; }
    // Saved at once on every assignment, also of the level already set.
    void setUserLevel(CEFRLevel level);

signals:
    // Emitted before the stored value is written, after the level changed.
    void userLevelChanged(CEFRLevel level);

private:
    CEFRLevel m_userLevel = CEFRLevel::b1;
};
