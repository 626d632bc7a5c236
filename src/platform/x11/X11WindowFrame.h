#pragma once

#include "platform/WindowFrame.h"

// _NET_REQUEST_FRAME_EXTENTS for a window not shown yet, else the toolkit's margins.
class X11WindowFrame : public WindowFrame
{
public:
    QMargins extents(QWindow* window) override;
};
