#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWebEngineScript>

// The scripts the Watch tab's pages get, made from the resource files under
// :/watch/ with their values written in as JSON.
namespace WatchPageScripts {
// Where a page may talk to the app: hosts taken as they are and domains
// taken with their subdomains. Pages elsewhere get no bridge at all.
struct SitePages
{
    QStringList hosts;
    QStringList domains;
};
// The video site's pages; with short links, the short-link host's too.
SitePages sitePages(bool withShortLinks);

// The source, run only where the document is one of the site's pages: our
// style sheet and scripts never enter another host's page.
QString onSitePagesOnly(const QString& source, const SitePages& site);

// The world the web channel lives in: page scripts cannot reach it.
constexpr quint32 channelWorld = QWebEngineScript::ApplicationWorld;
// The player's caption script, the word levels, the journal's words and the
// learner's level live there too, out of the page scripts' reach; the values
// pushed into a player page go there.
constexpr quint32 captionWorld = channelWorld;
// Document creation, in the channel's world: the channel's client, which
// takes the posts to the app, each name's body no longer than its limit (in
// UTF-16 code units of its JSON text). Names in appWorldOnly only the app's
// own scripts may post: the page's posts of them are dropped.
QWebEngineScript messageChannel(const QStringList& names, const QHash<QString, qsizetype>& maxBodyChars,
                                const SitePages& site, const QStringList& appWorldOnly = {});
// Document creation, in the page's world: window.webkit.messageHandlers for
// the names, less those in appWorldOnly.
QWebEngineScript messageShim(const QStringList& names, const SitePages& site,
                             const QStringList& appWorldOnly = {});
QWebEngineScript browseLinkInterceptor();
QWebEngineScript playerStyle();
QWebEngineScript rootClass(bool fullScreen);
// Document ready, in the caption world: the preamble, then the main caption script.
QWebEngineScript playerCaptions(const QString& preamble);
// Document ready, in the page's world: the player's option interface, which
// the caption script asks for by a DOM event.
QWebEngineScript playerOptions();

// Pushed into a running player page: the root class in the page's world,
// the others in the caption world.
QString rootClassPush(bool fullScreen);
QString knownWordsPush(const QStringList& sortedWords);
QString levelPush(int ordinal);
QString autoPopupPush(bool allowed);
QString pausePush();
QString playPush();
} // namespace WatchPageScripts
