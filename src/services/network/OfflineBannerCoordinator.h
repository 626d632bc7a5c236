#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

// The offline banner's state. The app has one (AppServices), handed to each
// part that meets a network failure the user should know about: it calls
// show(), and the app's banner window shows while isShowing() is true.
class OfflineBannerCoordinator : public QObject
{
    Q_OBJECT

public:
    explicit OfflineBannerCoordinator(QObject* parent = nullptr);

    static constexpr qint64 throttleMs = 60'000;
    static constexpr int autoDismissMs = 4'000;

    bool isShowing() const { return m_isShowing; }
    QString message() const { return m_message; }

    // Main thread only. The message is replaced even when the throttle keeps
    // the banner hidden, so the next showing says the latest thing.
    void show(const std::optional<QString>& message = std::nullopt);
    void dismiss();

    // Forgets the last showing (tests and a fresh session).
    void reset();

signals:
    void isShowingChanged(bool showing);
    void messageChanged(const QString& message);

private:
    void setShowing(bool showing);

    bool m_isShowing = false;
    QString m_message;
    std::optional<qint64> m_lastShownMs;
    QTimer m_dismissTimer;
};
