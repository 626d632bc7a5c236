/*
 * Applies the web-address rule to a parsed address or to text.
 */
#include "utilities/WebAddress.h"

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

std::optional<QUrl> parseWebAddress(const QString& text)
{
    // A strict parse error leaves the address invalid, which isWebAddress then rejects.
    const QUrl url(text, QUrl::StrictMode);
    if (!isWebAddress(url)) {
        return std::nullopt;
    }
    return url;
}
