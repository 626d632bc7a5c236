#pragma once

#include <QWidget>

class CEFRSettingsStore;
class WatchAutoPopupsStore;
class QComboBox;
class ToggleSwitch;

// The Watch pane: the learner's level, which decides the caption words the
// video tab tints, and the switch for automatic cards over full-screen video.
class WatchPane : public QWidget
{
    Q_OBJECT

public:
    WatchPane(CEFRSettingsStore& levels, WatchAutoPopupsStore& autoPopupsStore, QWidget* parent = nullptr);

    // "A1 — Beginner" .. "C2 — Proficient", in the order of the scale.
    static QStringList levelLabels();

private:
    void showLevel();
    void showAutoPopups();

    CEFRSettingsStore& m_levels;
    WatchAutoPopupsStore& m_autoPopupsStore;
    QComboBox* m_level = nullptr;
    ToggleSwitch* m_autoPopups = nullptr;
};
