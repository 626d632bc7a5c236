#pragma once

#include <QString>

#include <optional>

// The application the user is working in.
struct FrontmostApplication
{
    qint64 pid = 0;
    QString name;        // WM_CLASS class, else the process name
    QString windowClass; // WM_CLASS class as the window gives it
    quint64 window = 0;
};

// Reads what the user has selected in another application. Safe to call from
// any thread; each call blocks for at most a short, bounded wait.
class SelectionSource
{
public:
    virtual ~SelectionSource() = default;

    // Whether this session lets us read selections and watch and send input.
    virtual bool hasPermission() = 0;
    // Why the permission is missing, for the alert; empty when granted.
    virtual QString permissionProblem() = 0;

    virtual std::optional<FrontmostApplication> frontmostApplication() = 0;

    // The text selected in the given process, when it has a selection. No
    // value when the selection belongs to another process, is empty, or its
    // owner does not answer in time.
    virtual std::optional<QString> selectedText(qint64 pid) = 0;
};
