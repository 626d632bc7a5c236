/*
 * Builds and recognizes the video site's addresses from settings that are read fresh on every
 * call. Watch pages are built from the base address. Navigations, user references and hosts are
 * checked against the base host, the domain and the short-link host. Host comparisons run on
 * lower-cased text on both sides, which is why domain and shortLinkHost trim and lower-case what
 * they read. watchPaths feeds videoIDOfNavigation and isSiteAddress feeds isSitePage, so changing
 * the base address moves both.
 */
#include "services/watch/VideoSiteAddresses.h"

#include "utilities/Settings.h"
#include "utilities/TextTrim.h"
#include "utilities/WebAddress.h"

#include <QUrlQuery>

#include <algorithm>

namespace VideoSiteAddresses {

QString domain()
{
    return Settings::shared().value(SettingsKeys::videoSiteDomain).trimmed().toLower();
}

QString shortLinkHost()
{
    return Settings::shared().value(SettingsKeys::videoShortLinkHost).trimmed().toLower();
}

QUrl homePage()
{
    QUrl url = Settings::shared().baseUrl(SettingsKeys::videoSiteBaseURL);
    // Adds a slash after whatever path the base has: an empty path gives "/", and "/site" gives
    // "/site/".
    url.setPath(url.path() + QStringLiteral("/"));
    return url;
}

QUrl watchPage(const QUrl& siteBase, const QString& videoID, bool autoplay)
{
    QUrl url = siteBase;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    url.setPath(path + QStringLiteral("/watch"));
    url.setFragment(QString());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), QString::fromLatin1(QUrl::toPercentEncoding(videoID)));
    if (autoplay) {
        query.addQueryItem(QStringLiteral("autoplay"), QStringLiteral("1"));
    }
    url.setQuery(query);
    return url;
}

QUrl watchPage(const QString& videoID, bool autoplay)
{
    return watchPage(Settings::shared().baseUrl(SettingsKeys::videoSiteBaseURL), videoID, autoplay);
}

QStringList watchPaths()
{
    QStringList paths{QStringLiteral("/watch")};
    QString base = Settings::shared().baseUrl(SettingsKeys::videoSiteBaseURL).path();
    // A base path of "" or "/" strips to empty and adds nothing, which leaves only "/watch";
    // "/site/" adds "/site/watch".
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    if (!base.isEmpty()) {
        paths.append(base + QStringLiteral("/watch"));
    }
    return paths;
}

namespace {
bool hostContains(const QUrl& url, const QString& part)
{
    // An empty part matches nothing, so an empty domain or short-link setting switches that branch
    // off instead of matching every host.
    return !part.isEmpty() && url.host().toLower().contains(part);
}

std::optional<QString> firstQueryValue(const QUrl& url, const QString& name)
{
    // Only the first item with the name counts; a later repeat of "v" is ignored.
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto& item : items) {
        if (item.first == name) {
            return item.second;
        }
    }
    return std::nullopt;
}

std::optional<QString> nonEmpty(const std::optional<QString>& value)
{
    return value && !value->isEmpty() ? value : std::nullopt;
}
} // namespace

std::optional<QString> videoIDOfNavigation(const QUrl& url)
{
    const QStringList paths = watchPaths();
    const QString path = url.path();
    const bool watchPath = std::any_of(paths.cbegin(), paths.cend(),
                                       [&path](const QString& watch) { return path.startsWith(watch); });
    // A watch page without a usable "v" does not end the search; the same address is still tried
    // as a short link below.
    if (hostContains(url, domain()) && watchPath) {
        if (const std::optional<QString> id = nonEmpty(firstQueryValue(url, QStringLiteral("v")))) {
            return id;
        }
    }
    if (hostContains(url, shortLinkHost())) {
        // Only the outer slashes go: "/abc123/" gives "abc123", while "/a/b" keeps its inner slash
        // as "a/b".
        QString id = path;
        while (id.startsWith(QLatin1Char('/'))) {
            id.remove(0, 1);
        }
        while (id.endsWith(QLatin1Char('/'))) {
            id.chop(1);
        }
        if (!id.isEmpty()) {
            return id;
        }
    }
    return std::nullopt;
}

std::optional<QString> videoIDOfReference(const QString& reference)
{
    QString text = TextTrim::spacesAndTabs(reference);
    // Eleven letters, digits, dashes or underscores are taken as an ID without parsing;
    // isLetterOrNumber also accepts non-ASCII letters and digits.
    if (text.size() == 11) {
        bool bare = true;
        for (const QChar c : text) {
            if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_')) {
                bare = false;
                break;
            }
        }
        if (bare) {
            return text;
        }
    }
    if (!text.startsWith(QStringLiteral("http"))) {
        text.prepend(QStringLiteral("https://"));
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    // The short-link host is checked before the domain, and only the first path segment becomes
    // the ID: "/abc/def" gives "abc".
    if (hostContains(url, shortLinkHost())) {
        const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        return parts.isEmpty() ? std::nullopt : std::optional<QString>(parts.first());
    }
    if (hostContains(url, domain())) {
        return nonEmpty(firstQueryValue(url, QStringLiteral("v")));
    }
    return std::nullopt;
}

bool isSiteAddress(const QUrl& url)
{
    if (!isWebAddress(url)) {
        return false;
    }
    const QString host = url.host().toLower();
    const QString siteHost = Settings::shared().baseUrl(SettingsKeys::videoSiteBaseURL).host().toLower();
    const QString siteDomain = domain();
    // The bare domain is a page of the site, never a place of its captions.
    return host == siteHost || (host != siteDomain && isHostOrSubdomain(host, siteDomain));
}

bool isHostOrSubdomain(const QString& host, const QString& of)
{
    // The dot before the base keeps "a.example.com" in and "badexample.com" out; an empty base
    // accepts no host.
    const QString lower = host.toLower();
    const QString base = of.toLower();
    return !base.isEmpty() && (lower == base || lower.endsWith(QLatin1Char('.') + base));
}

bool isSitePage(const QUrl& url)
{
    if (isSiteAddress(url)) {
        return true;
    }
    // This adds the bare domain, which isSiteAddress turns away.
    return isWebAddress(url) && isHostOrSubdomain(url.host(), domain());
}

} // namespace VideoSiteAddresses
