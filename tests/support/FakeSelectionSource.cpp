#include "FakeSelectionSource.h"

bool FakeSelectionSource::hasPermission()
{
    QMutexLocker locker(&m_mutex);
    return m_permission;
}

QString FakeSelectionSource::permissionProblem()
{
    return hasPermission() ? QString() : QStringLiteral("No recording here.");
}

std::optional<FrontmostApplication> FakeSelectionSource::frontmostApplication()
{
    QMutexLocker locker(&m_mutex);
    return m_frontmost;
}

std::optional<QString> FakeSelectionSource::selectedText(qint64 pid)
{
    QMutexLocker locker(&m_mutex);
    ++m_selectedTextCalls;
    if (!m_selections.contains(pid)) {
        return std::nullopt;
    }
    return m_selections.value(pid);
}

void FakeSelectionSource::setPermission(bool granted)
{
    QMutexLocker locker(&m_mutex);
    m_permission = granted;
}

void FakeSelectionSource::setFrontmost(std::optional<FrontmostApplication> app)
{
    QMutexLocker locker(&m_mutex);
    m_frontmost = app;
}

void FakeSelectionSource::setFrontmost(qint64 pid, const QString& name, const QString& windowClass)
{
    FrontmostApplication app;
    app.pid = pid;
    app.name = name;
    app.windowClass = windowClass.isEmpty() ? name : windowClass;
    setFrontmost(app);
}

void FakeSelectionSource::setSelection(qint64 pid, std::optional<QString> text)
{
    QMutexLocker locker(&m_mutex);
    if (text) {
        m_selections.insert(pid, *text);
    } else {
        m_selections.remove(pid);
    }
}

int FakeSelectionSource::selectedTextCalls() const
{
    QMutexLocker locker(&m_mutex);
    return m_selectedTextCalls;
}
