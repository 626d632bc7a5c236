#pragma once

#include <QIcon>

// The application's own icon (the drawing the desktop entry installs), for
// every window and the welcome header. The tray keeps its small mark.
namespace AppIcon {
QIcon icon();
}
