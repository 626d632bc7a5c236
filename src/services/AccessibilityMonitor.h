#pragma once

#include "platform/SimulatedCopy.h"

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

class QThread;
class SelectionSource;

// Answers "which text has the user selected in the application they work in,
// right now?". Three sources in order: the application's own selection, a
// simulated copy read back from the clipboard (which is then put back), and
// the last selection a background poll saw in that same application.
class AccessibilityMonitor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasAccessibilityPermission READ hasAccessibilityPermission NOTIFY
                   hasAccessibilityPermissionChanged)

public:
    // Reads through the source and the copy (neither may be null; not owned).
    AccessibilityMonitor(SelectionSource* source, SimulatedCopy* copy, QObject* parent = nullptr);
    ~AccessibilityMonitor() override;

    bool hasAccessibilityPermission() const { return m_hasAccessibilityPermission; }
    // What the session lacks, for the alert; empty when granted.
    QString permissionProblem() const;
    // What the permission means on this desktop, as the alert and the
    // welcome flow say it: "an X11 session ... extensions".
    static QString permissionRequirement();

    // There is no system prompt on this desktop; showPrompt changes nothing.
    void checkAccessibilityPermission(bool showPrompt);
    void requestPermission();

    // Starts (or restarts) the 0.5 s poll when the permission is granted.
    void startMonitoring();
    // Cancels the poll (the quit routine).
    void stopMonitoring();
    bool isMonitoring() const;

    // One poll step; the timer runs it on the polling thread.
    void pollSelectedText();

    QString getCachedSelectedTextForFrontmostApp();
    // The live read with its two fallbacks; main thread; blocks while it works.
    QString getCurrentSelectedText();

    bool isClipboardRestorePending() const { return m_restoreTimer.isActive(); }

    // The waits between copy attempts; tests may shorten them.
    void setSleepFunction(std::function<void(int ms)> sleep);

    static constexpr int pollIntervalMs = 500;
    static constexpr int clipboardRestoreDelayMs = 300;

signals:
    void hasAccessibilityPermissionChanged(bool granted);

private:
    QString getTextFromPasteboard(const FrontmostApplication& app);
    void restorePendingClipboard();
    void storeInCache(const QString& text, qint64 pid);
    SelectionSource& source() const;
    SimulatedCopy& copy() const;

    SelectionSource* m_source;
    SimulatedCopy* m_copy;
    bool m_hasAccessibilityPermission = false;

    QThread* m_pollingThread = nullptr;
    QTimer* m_timer = nullptr; // lives on the polling thread

    mutable QMutex m_cacheLock;
    QString m_cachedSelectedText;
    qint64 m_cachedFromAppPID = 0;
    QSet<qint64> m_nonAXApps;

    ClipboardSnapshot m_pendingRestore;
    QTimer m_restoreTimer;
    std::function<void(int)> m_sleep;
};

// The cleanup of a selection before it is looked up: white space and
// punctuation trimmed from both ends, at most 200 user-perceived characters.
QString cleanSelection(const QString& text);
