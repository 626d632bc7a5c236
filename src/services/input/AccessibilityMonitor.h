#pragma once

#include "platform/SimulatedCopy.h"
#include "services/input/SelectionPermission.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QThread;
class SelectionSource;

// Answers "which text has the user selected in the application they work in,
// right now?". Three sources in order: the application's own selection, a
// simulated copy read back from the clipboard (which is then put back), and
// the last selection a background poll saw in that same application.
// The live read waits on other clients (a slow selection or clipboard owner
// may take seconds to give up on), so it runs on a thread of its own and
// answers the main thread when done.
class AccessibilityMonitor : public QObject, public SelectionPermission
{
    Q_OBJECT
    Q_PROPERTY(bool hasAccessibilityPermission READ hasAccessibilityPermission NOTIFY
                   hasAccessibilityPermissionChanged)

public:
    // Reads through the source and the copy (neither may be null; not owned).
    AccessibilityMonitor(SelectionSource* source, SimulatedCopy* copy, QObject* parent = nullptr);
    ~AccessibilityMonitor() override;

    bool hasAccessibilityPermission() const override { return m_hasAccessibilityPermission; }
    // What the session lacks, for the alert; empty when granted.
    QString permissionProblem() const override;
    // What the permission means on this desktop, as the alert and the
    // welcome flow say it: "an X11 session ... extensions".
    static QString permissionRequirement();

    // There is no system prompt on this desktop; showPrompt changes nothing.
    void checkAccessibilityPermission(bool showPrompt) override;
    void requestPermission() override;

    // Starts (or restarts) the 0.5 s poll when the permission is granted.
    void startMonitoring() override;
    // Cancels the poll (the quit routine).
    void stopMonitoring();
    bool isMonitoring() const;

    // One poll step; the timer runs it on the polling thread.
    void pollSelectedText();

    QString getCachedSelectedTextForFrontmostApp();

    // Whether a live read may send the copy chord when the application's own
    // selection is empty. The chord is not harmless (some editors copy the
    // whole current line when nothing is selected, some applications bind it
    // to other commands), so a read after a click that cannot have selected
    // anything leaves it out.
    enum class CopyFallback
    {
        allowed,
        notAfterPlainClick,
    };

    using SelectionHandler = std::function<void(const QString& text)>;
    // The live read with its two fallbacks. Called on the main thread; the
    // answer comes later, always in a turn of its own, on the main thread, and
    // only while context lives. Reads run one after another in the order they
    // were asked for, so each sees the clipboard the one before left behind.
    void getCurrentSelectedText(QObject* context, SelectionHandler handler,
                                CopyFallback copyFallback = CopyFallback::allowed);
    // Whether a live read runs or waits for its turn.
    bool isReadingSelection() const { return !m_reads.isEmpty(); }

    bool isClipboardRestorePending() const { return m_restoreTimer.isActive() || m_restoreChecked != nullptr; }

    // The waits between copy attempts (on the reading thread); tests may
    // shorten them. A read uses the function set when it started.
    void setSleepFunction(std::function<void(int ms)> sleep);

    static constexpr int pollIntervalMs = 500;
    static constexpr int clipboardRestoreDelayMs = 300;

signals:
    void hasAccessibilityPermissionChanged(bool granted);

private:
    struct LiveRead;
    // The user's clipboard as it was before a copy, and what the copy left
    // there: it goes back only over that.
    struct PendingRestore
    {
        ClipboardSnapshot previous;
        ClipboardMark copied;
        std::optional<QString> copiedText;
    };
    struct CopiedText
    {
        PendingRestore restore;
        QString text;
        // Someone copied between the chord and the read: the clipboard is
        // theirs, and what it holds may not be the selection at all.
        bool someoneCopied = false;
    };

    void startNextRead();
    void readOnReadingThread(std::shared_ptr<LiveRead> read);
    void copyOnReadingThread(std::shared_ptr<LiveRead> read);
    void concludeRead(const std::shared_ptr<LiveRead>& read, const QString& copied);
    void finishRead(const QString& text);
    // Queue a step on the reading thread, or one back on the main thread.
    void onReadingThread(std::function<void()> step);
    void onMainThread(std::function<void()> step);

    // Blocks: runs on the reading thread.
    CopiedText getTextFromPasteboard(const FrontmostApplication& app, const std::function<void(int)>& sleep);
    // The restore: whether the clipboard still holds the copy's text is read
    // on the reading thread (its owner may be slow to answer), then the
    // clipboard is put back here. `next` runs once that is done.
    void restoreThen(std::function<void()> next);
    void startRestore();
    bool holdsNewerText(const PendingRestore& restore); // on the reading thread, or at the end
    void putBack(const PendingRestore& restore, bool newerText);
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

    struct PendingRead
    {
        QPointer<QObject> context;
        SelectionHandler handler;
        CopyFallback copyFallback = CopyFallback::allowed;
    };
    QList<PendingRead> m_reads; // the first one runs
    bool m_readRunning = false;
    QThread* m_readingThread = nullptr;
    QObject* m_readingContext = nullptr; // lives on the reading thread

    PendingRestore m_pendingRestore; // while the timer runs
    QTimer m_restoreTimer;
    std::shared_ptr<const PendingRestore> m_restoreChecked; // while its check runs
    QList<std::function<void()>> m_afterRestore;
    std::function<void(int)> m_sleep;
};

// The cleanup of a selection before it is looked up: white space and
// punctuation trimmed from both ends, at most 200 user-perceived characters.
QString cleanSelection(const QString& text);
