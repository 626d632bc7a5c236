#pragma once

#include "utilities/UserActivation.h"

#include <QObject>
#include <QString>

class QUrl;
class QWebEngineView;

// The user's own clicks and key presses in a web view, which no script of
// the page can make: each lends the page the right to one request that only
// the user may make, for a short while (as the engine's own rule for the
// requests it guards). Escape lends nothing: it only ever leaves full screen.
// The right is the host's whose page had the input: a link may take the
// user to another host's page within that while, and that page chose nothing.
class WatchUserInput : public QObject
{
    Q_OBJECT

public:
    // About what the engine itself gives a page after the user's input.
    static constexpr qint64 activationMs = 1000;

    explicit WatchUserInput(QWebEngineView* view);

    // True when an unused input is recent; it is then used up.
    bool consume();
    bool isActive() const;
    // Recent, and given to a page of the host the main frame shows now.
    bool isActiveFor(const QUrl& shownPage) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* child);
    void noteInput();

    QWebEngineView* m_view;
    UserActivation m_activation{activationMs};
    // The host of the page the main frame showed at the last input.
    QString m_inputHost;
};
