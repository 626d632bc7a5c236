#pragma once

#include <QUrl>

// Opens a web address in the user's browser. Only http and https addresses
// are opened; anything else (file:, a custom scheme) is refused, so a page
// cannot make us launch a local program.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // false when refused or when the desktop could not open it.
    virtual bool open(const QUrl& url) = 0;

    static bool isWebAddress(const QUrl& url)
    {
        const QString scheme = url.scheme().toLower();
        return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
               !url.host().isEmpty();
    }
};
