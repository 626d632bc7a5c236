#pragma once

#include <QUrl>

// Opens a web address in the user's browser. Only what isWebAddress takes
// (http and https with a host) is opened; anything else (file:, a custom
// scheme) is refused, so a page cannot make us launch a local program.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // false when refused or when the desktop could not open it.
    virtual bool open(const QUrl& url) = 0;
};
