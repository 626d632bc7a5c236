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
// before the engine asks about that navigation; a navigation that goes on
// reaches the engine in the task of the page's script that started it, and
// the end of that task comes after it. An announcement therefore counts only
// for the engine's next decision about the main frame, and only until the
// end of its task: one the page cancelled, stopped or kept within its
// document lends nothing to a later navigation.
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
    // The task of the page's script that made the announcements is over:
    // those still here were for navigations that did not go on.
    void turnEnded();

private:
    QList<QUrl> m_asked;
};
