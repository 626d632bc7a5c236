#pragma once

#include "platform/SelectionSource.h"

#include <QHash>
#include <QMutex>

// The desktop as a test sets it: which application is in front and what each
// process has selected. Safe to read from the polling thread.
class FakeSelectionSource : public SelectionSource
{
public:
    bool hasPermission() override;
    QString permissionProblem() override;
    std::optional<FrontmostApplication> frontmostApplication() override;
    std::optional<QString> selectedText(qint64 pid) override;

    void setPermission(bool granted);
    void setFrontmost(std::optional<FrontmostApplication> app);
    void setFrontmost(qint64 pid, const QString& name, const QString& windowClass = QString());
    // No value: the process has no readable selection.
    void setSelection(qint64 pid, std::optional<QString> text);
    int selectedTextCalls() const;

private:
    mutable QMutex m_mutex;
    bool m_permission = true;
    std::optional<FrontmostApplication> m_frontmost;
    QHash<qint64, QString> m_selections;
    int m_selectedTextCalls = 0;
};
