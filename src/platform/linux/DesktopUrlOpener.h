#pragma once

#include "platform/UrlOpener.h"

// The desktop's default handler for web addresses (xdg-open through Qt).
class DesktopUrlOpener : public UrlOpener
{
public:
    bool open(const QUrl& url) override;
};
