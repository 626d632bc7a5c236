#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// The navigations a site page's main frame asks for itself (its links, its
// scripts, its forms, its refresh), as the app's script in that frame sees
// them start. The engine tells the app neither which frame set a navigation
// off nor for which page, and a frame of another host can move the whole
// page; a navigation of the main frame that its own page did not announce
// here was asked for by someone else.
//
// Reached only through the web channel, from the app's own script world,
// which runs in the site's pages alone. The announcement travels on the
// same ordered connection as the navigation it announces, so it is here
// before the engine asks about that navigation.
class WatchOwnNavigations : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // True when the page announced this address just before. Each decision
    // about a navigation of the main frame ends the announcements made
    // before it: one the page then dropped lends nothing to a later one.
    bool take(const QUrl& url);

public slots:
    void asked(const QString& url);

private:
    QList<QUrl> m_asked;
};
