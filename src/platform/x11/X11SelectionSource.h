#pragma once

#include "platform/SelectionSource.h"

// The PRIMARY selection stands in for "the focused element's selected text":
// it is taken only when its owner is the application the user works in.
class X11SelectionSource : public SelectionSource
{
public:
    bool hasPermission() override;
    QString permissionProblem() override;
    std::optional<FrontmostApplication> frontmostApplication() override;
    std::optional<QString> selectedText(qint64 pid) override;
};
