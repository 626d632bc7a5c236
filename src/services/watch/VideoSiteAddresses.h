#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Addresses of the video site, from the settings "videoSiteBaseURL" (scheme,
// host and port of its pages), "videoSiteDomain" (every host of the site ends
// with it) and "videoShortLinkHost". Read at each call, so tests can point
// them at a loopback server.
namespace VideoSiteAddresses {
QUrl homePage();
// The watch page of a video under the site's base address, its path kept;
// the ID goes in as a query value, escaped. Every watch address is built here.
QUrl watchPage(const QUrl& siteBase, const QString& videoID, bool autoplay);
// The same under the base address of the settings.
QUrl watchPage(const QString& videoID, bool autoplay);

// The paths of watch pages: "/watch", and the same under the path of the
// site's base address when it has one.
QStringList watchPaths();

// The video a navigation leads to: a site host with a path starting with a
// watch path and a non-empty "v", or a short link's path without its outer
// slashes. An empty "v" is no video.
std::optional<QString> videoIDOfNavigation(const QUrl& url);
// A bare 11-character ID, a short link or a watch address, as the user or a
// page gives it; an empty "v" is no video.
std::optional<QString> videoIDOfReference(const QString& reference);

// http or https on the site's own host or a host ending in "." + its domain:
// the only places captions are downloaded from.
bool isSiteAddress(const QUrl& url);
// A page of the site: an address as isSiteAddress takes it, or on the bare
// domain itself. Only such pages may talk to the app.
bool isSitePage(const QUrl& url);
// A host that is the given one or one of its subdomains (never a host that
// merely contains it, as "evil-example.com" contains "example.com").
bool isHostOrSubdomain(const QString& host, const QString& of);

QString domain();
QString shortLinkHost();
} // namespace VideoSiteAddresses
