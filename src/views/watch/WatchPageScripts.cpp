/*
 * Builds the QWebEngineScript objects and JavaScript snippets the Watch tab puts into its pages.
 * Each text comes from a resource under :/watch/, read once and cached, with its __QM_…__
 * placeholders replaced by values written as JSON. Most are wrapped by onSitePagesOnly, so they
 * run only when the document's own address is on the video site's hosts or domains. The channel
 * and caption scripts move to the application world; the rest stay in the main world, and none run
 * on subframes. The push functions return short scripts for the tab to run in a page that is
 * already loaded.
 */
#include "views/watch/WatchPageScripts.h"

#include "services/watch/CaptionText.h"
#include "services/watch/VideoSiteAddresses.h"
#include "utilities/JsonWriter.h"

#include <QFile>

namespace WatchPageScripts {

namespace {

QString resource(const QString& name)
{
    // A missing or unreadable resource yields an empty string.
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

QString cachedResource(const char* name)
{
    // Keyed by bare file name: each file is read on its first request, and the same text is
    // returned afterwards, including an empty one if loading failed.
    static QHash<QString, QString> cache;
    const QString key = QString::fromLatin1(name);
    auto it = cache.constFind(key);
    if (it == cache.cend()) {
        it = cache.insert(key, resource(QStringLiteral(":/watch/") + key));
    }
    return *it;
}

QWebEngineScript script(const QString& name, const QString& source, QWebEngineScript::InjectionPoint point)
{
    QWebEngineScript made;
    made.setName(name);
    made.setSourceCode(source);
    made.setInjectionPoint(point);
    // Main world and top frame only; callers that need the app's world change the world id
    // afterwards.
    made.setWorldId(QWebEngineScript::MainWorld);
    made.setRunsOnSubFrames(false);
    return made;
}

QString quoted(const QString& text)
{
    // JSON quoting, so the text enters the script as a string literal with quotes, backslashes and
    // line breaks escaped.
    return QString::fromUtf8(JsonWriter::quoted(text));
}

QString className(bool fullScreen)
{
    return fullScreen ? QStringLiteral("qm-fullscreen") : QStringLiteral("qm-normal");
}

// The DOM event that carries a post from the page's world to the channel's.
const char* const bridgeEvent = "qmbridgepost";
// The DOM event by which the caption script asks for the player's option interface.
const char* const optionsEvent = "qmplayeroptions";

// A JSON array of strings, which is also a valid JavaScript array literal.
QString stringList(const QStringList& items)
{
    JsonWriter list;
    list.stringList(items);
    return QString::fromUtf8(list.data());
}

QString siteObject(const SitePages& site)
{
    // A JavaScript object literal: one host example.com and no domains give {hosts:
    // ["example.com"], domains: []}.
    return QStringLiteral("{hosts: %1, domains: %2}").arg(stringList(site.hosts), stringList(site.domains));
}

// The names the page's own world may post.
QStringList pageWorldNames(QStringList names, const QStringList& appWorldOnly)
{
    // Drops every name listed in appWorldOnly; the rest keep their order.
    names.removeIf([&appWorldOnly](const QString& name) { return appWorldOnly.contains(name); });
    return names;
}

// Fills the four placeholders both bridge scripts share: the site object, the full name list, the
// page-world names and the quoted event name.
QString withBridgeValues(QString source, const QStringList& names, const QStringList& pageNames,
                         const SitePages& site)
{
    source.replace(QStringLiteral("__QM_SITE__"), siteObject(site));
    source.replace(QStringLiteral("__QM_NAMES__"), stringList(names));
    source.replace(QStringLiteral("__QM_PAGE_NAMES__"), stringList(pageNames));
    source.replace(QStringLiteral("__QM_EVENT__"), quoted(QString::fromLatin1(bridgeEvent)));
    return source;
}

} // namespace

QString onSitePagesOnly(const QString& source, const SitePages& site)
{
    // The document's own address, read before any script of the page could
    // run; a block rather than a function, so the script's names stay where
    // its own text puts them.
    return QStringLiteral(
               "if ((function (site) {\n"
               "    var protocol = location.protocol;\n"
               "    var host = location.hostname.toLowerCase();\n"
               "    return (protocol === 'http:' || protocol === 'https:')\n"
               "        && (site.hosts.indexOf(host) >= 0 || site.domains.some(function (domain) {\n"
               "            return host === domain || host.slice(-(domain.length + 1)) === '.' + domain;\n"
               "        }));\n"
               "})(%1)) {\n%2\n}\n")
        .arg(siteObject(site), source);
}

// Empty addresses are left out, so a site without a short-link host gets only its home host and
// domain.
SitePages sitePages(bool withShortLinks)
{
    SitePages site;
    const QString host = VideoSiteAddresses::homePage().host().toLower();
    if (!host.isEmpty()) {
        site.hosts << host;
    }
    if (!VideoSiteAddresses::domain().isEmpty()) {
        site.domains << VideoSiteAddresses::domain();
    }
    if (withShortLinks && !VideoSiteAddresses::shortLinkHost().isEmpty()) {
        site.domains << VideoSiteAddresses::shortLinkHost();
    }
    return site;
}

// The limits object maps each name to its maximum body length, with 0 for a name that has no entry
// in maxBodyChars.
QWebEngineScript messageChannel(const QStringList& names, const QHash<QString, qsizetype>& maxBodyChars,
                                const SitePages& site, const QStringList& appWorldOnly)
{
    QString channel = withBridgeValues(cachedResource("message-channel.js"), names,
                                       pageWorldNames(names, appWorldOnly), site);
    QStringList limits;
    for (const QString& name : names) {
        // For names a and b, with only a limited to 500, this builds {"a":500,"b":0}.
        limits << quoted(name) + QLatin1Char(':') + QString::number(maxBodyChars.value(name, 0));
    }
    channel.replace(QStringLiteral("__QM_LIMITS__"), QLatin1Char('{') + limits.join(QLatin1Char(',')) + QLatin1Char('}'));
    // Qt's web channel client comes first in the same script, ahead of the channel code.
    const QString source = resource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QLatin1Char('\n') + channel;
    QWebEngineScript made = script(QStringLiteral("qm-message-channel"), source, QWebEngineScript::DocumentCreation);
    // Moved out of the main world that script() set, into the world page scripts cannot reach.
    made.setWorldId(channelWorld);
    return made;
}

QWebEngineScript messageShim(const QStringList& names, const SitePages& site, const QStringList& appWorldOnly)
{
    // The page-world names fill both name placeholders, so the shim offers only what the page
    // itself may post.
    const QStringList pageNames = pageWorldNames(names, appWorldOnly);
    return script(QStringLiteral("qm-message-shim"),
                  withBridgeValues(cachedResource("message-shim.js"), pageNames, pageNames, site),
                  QWebEngineScript::DocumentCreation);
}

QWebEngineScript browseLinkInterceptor()
{
    QString source = cachedResource("browse-link-interceptor.js");
    source.replace(QStringLiteral("__QM_DOMAIN__"), quoted(VideoSiteAddresses::domain()));
    source.replace(QStringLiteral("__QM_SHORT_HOST__"), quoted(VideoSiteAddresses::shortLinkHost()));
    source.replace(QStringLiteral("__QM_WATCH_PATHS__"), stringList(VideoSiteAddresses::watchPaths()));
    // Runs on the short-link host's pages too; the style, class, caption and option scripts use
    // sitePages(false).
    return script(QStringLiteral("qm-link-interceptor"), onSitePagesOnly(source, sitePages(true)),
                  QWebEngineScript::DocumentCreation);
}

QWebEngineScript playerStyle()
{
    QString css = cachedResource("player-style.css");
    css.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString source =
        cachedResource("player-style.js").replace(QStringLiteral("__QM_STYLE__"), quoted(css));
    return script(QStringLiteral("qm-style"), onSitePagesOnly(source, sitePages(false)),
                  QWebEngineScript::DocumentCreation);
}

QWebEngineScript rootClass(bool fullScreen)
{
    const QString source = cachedResource("root-class.js")
                               .replace(QStringLiteral("__QM_CLASS__"), quoted(className(fullScreen)));
    return script(QStringLiteral("qm-root-class"), onSitePagesOnly(source, sitePages(false)),
                  QWebEngineScript::DocumentCreation);
}

QWebEngineScript playerCaptions(const QString& preamble)
{
    QString captions = cachedResource("player-caption.js");
    captions.replace(QStringLiteral("__QM_MAX_WORD__"), QString::number(CaptionText::maxWordLength));
    captions.replace(QStringLiteral("__QM_OPTIONS_EVENT__"), quoted(QString::fromLatin1(optionsEvent)));
    QWebEngineScript made =
        script(QStringLiteral("qm-captions"), onSitePagesOnly(preamble + QLatin1Char('\n') + captions, sitePages(false)),
               QWebEngineScript::DocumentReady);
    // captionWorld equals channelWorld, so the caption script shares the channel client's world.
    made.setWorldId(captionWorld);
    return made;
}

QWebEngineScript playerOptions()
{
    QString source = cachedResource("player-options.js");
    source.replace(QStringLiteral("__QM_OPTIONS_EVENT__"), quoted(QString::fromLatin1(optionsEvent)));
    return script(QStringLiteral("qm-player-options"), onSitePagesOnly(source, sitePages(false)),
                  QWebEngineScript::DocumentReady);
}

QString rootClassPush(bool fullScreen)
{
    // Plain source with no site check, unlike the installed scripts.
    return cachedResource("root-class-push.js")
        .replace(QStringLiteral("__QM_CLASS__"), quoted(className(fullScreen)));
}

QString knownWordsPush(const QStringList& sortedWords)
{
    // JSON, so a word with a quote, a backslash or a line break cannot end the literal.
    JsonWriter list;
    list.stringList(sortedWords);
    // Replaces the whole set, then calls the refresh only if the caption script has defined it, so
    // a page without it just gets the value.
    return QStringLiteral("window.QM_KNOWN = new Set(%1);\n"
                          "if (typeof window.qmRefreshCaptionHighlights === 'function') "
                          "{ window.qmRefreshCaptionHighlights(); }")
        .arg(QString::fromUtf8(list.data()));
}

QString levelPush(int ordinal)
{
    // Also sets QM_INCLUDE_AT_OR_ABOVE to true on every push.
    return QStringLiteral("window.QM_USER_LEVEL = %1;\nwindow.QM_INCLUDE_AT_OR_ABOVE = true;\n"
                          "if (typeof window.qmRefreshCaptionHighlights === 'function') "
                          "{ window.qmRefreshCaptionHighlights(); }")
        .arg(ordinal);
}

QString autoPopupPush(bool allowed)
{
    // Written as a JavaScript true or false literal.
    return QStringLiteral("window.QM_AUTO_POPUP_ALLOWED = %1;").arg(allowed ? "true" : "false");
}

QString pausePush()
{
    // Each is guarded by a typeof check, so a page without the function is left as it was.
    return QStringLiteral("if (typeof window.pauseVideo === 'function') { window.pauseVideo(); }");
}

QString playPush()
{
    return QStringLiteral("if (typeof window.playVideo === 'function') { window.playVideo(); }");
}

} // namespace WatchPageScripts
