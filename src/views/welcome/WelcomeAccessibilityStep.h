#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class ReaderNotice;
class SelectionPermission;

// The welcome flow's first step: why the permission is needed and, until it
// is granted, the two ways to ask for it, with what is still missing once
// one of them has found the session unchanged; once granted, a green
// confirmation.
class WelcomeAccessibilityStep : public QWidget
{
    Q_OBJECT

public:
    // The permission is the app's and outlives the step; openSettings may be empty.
    WelcomeAccessibilityStep(SelectionPermission& permission, std::function<void()> openSettings,
                             QWidget* parent = nullptr);

    // Shows the confirmation or the buttons, whichever the permission calls for.
    void refresh();
    bool showsConfirmation() const;
    // The notice under the buttons; empty while hidden.
    QString missingNotice() const;

signals:
    // What the step shows changed (confirmation, buttons, the notice).
    void contentChanged();

private:
    void checked();

    SelectionPermission& m_permission;
    QWidget* m_buttons = nullptr;
    QWidget* m_confirmation = nullptr;
    QWidget* m_notice = nullptr;
    QLabel* m_noticeText = nullptr;
    ReaderNotice* m_noticeSaid = nullptr;
    bool m_hasChecked = false;
};
