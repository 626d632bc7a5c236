#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWebEngineScript>

// The scripts the Watch tab's pages get, made from the resource files under
// :/watch/ with their values written in as JSON.
namespace WatchPageScripts {
// Document creation: the web channel's client, then window.webkit.messageHandlers for the names.
QWebEngineScript messageShim(const QStringList& names);
QWebEngineScript browseLinkInterceptor();
QWebEngineScript playerStyle();
QWebEngineScript rootClass(bool fullScreen);
// Document ready: the preamble, then the main caption script.
QWebEngineScript playerCaptions(const QString& preamble);

// Pushed into a running player page.
QString rootClassPush(bool fullScreen);
QString knownWordsPush(const QStringList& sortedWords);
QString levelPush(int ordinal);
QString autoPopupPush(bool allowed);
QString pausePush();
QString playPush();
} // namespace WatchPageScripts
