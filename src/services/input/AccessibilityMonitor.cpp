#include "services/input/AccessibilityMonitor.h"

#include "platform/SelectionSource.h"
#include "platform/TerminalWindows.h"
#include "utilities/Log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QThread>

#include <utility>

namespace {
QString trimmed(const QString& text)
{
    // Unicode white space and line separators, as the selection may end in any.
    return text.trimmed();
}

bool isPunctuationAt(const QString& text, qsizetype index, qsizetype* length)
{
    char32_t code = text.at(index).unicode();
    *length = 1;
    if (text.at(index).isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
        code = QChar::surrogateToUcs4(text.at(index), text.at(index + 1));
        *length = 2;
    }
    return QChar::isPunct(code);
}

QString trimmedOfPunctuation(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    qsizetype length = 0;
    while (start < end && isPunctuationAt(text, start, &length)) {
        start += length;
    }
    while (end > start) {
        qsizetype at = end - 1;
        if (text.at(at).isLowSurrogate() && at > start && text.at(at - 1).isHighSurrogate()) {
            --at;
        }
        if (!isPunctuationAt(text, at, &length)) {
            break;
        }
        end = at;
    }
    return text.mid(start, end - start);
}

QString firstGraphemes(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() != -1) {
        ++seen;
    }
    if (seen < count || finder.position() < 0) {
        return text;
    }
    return text.left(finder.position());
}
} // namespace

QString cleanSelection(const QString& text)
{
    QString result = trimmed(text);
    result = trimmedOfPunctuation(result);
    result = firstGraphemes(result, 200);
    return trimmed(result);
}

AccessibilityMonitor::AccessibilityMonitor(SelectionSource* source, SimulatedCopy* copy, QObject* parent)
    : QObject(parent), m_source(source), m_copy(copy), m_sleep([](int ms) { QThread::msleep(ulong(ms)); })
{
    m_restoreTimer.setSingleShot(true);
    m_restoreTimer.setTimerType(Qt::PreciseTimer);
    m_restoreTimer.setInterval(clipboardRestoreDelayMs);
    connect(&m_restoreTimer, &QTimer::timeout, this, &AccessibilityMonitor::startRestore);
    checkAccessibilityPermission(false);
}

AccessibilityMonitor::~AccessibilityMonitor()
{
    stopMonitoring();
    if (m_pollingThread) {
        m_pollingThread->quit();
        m_pollingThread->wait();
        delete m_pollingThread;
    }
    // A read under way finishes its step first; the answers it would post
    // die with this object, and the waiting callers hear nothing.
    if (m_readingThread) {
        m_readingThread->quit();
        m_readingThread->wait();
        delete m_readingContext;
        delete m_readingThread;
    }
    // The user's clipboard goes back before the app ends, not after (unless
    // the user has copied something since). With the reading thread gone,
    // what the clipboard holds is read here, waiting on its owner: the app is
    // ending, there is nothing else left to serve.
    std::optional<PendingRestore> restore;
    if (m_restoreChecked) {
        restore = *m_restoreChecked;
    } else if (m_restoreTimer.isActive()) {
        restore = m_pendingRestore;
    }
    m_restoreTimer.stop();
    if (restore) {
        putBack(*restore, holdsNewerText(*restore));
    }
}

SelectionSource& AccessibilityMonitor::source() const
{
    return *m_source;
}

SimulatedCopy& AccessibilityMonitor::copy() const
{
    return *m_copy;
}

void AccessibilityMonitor::setSleepFunction(std::function<void(int)> sleep)
{
    m_sleep = std::move(sleep);
}

QString AccessibilityMonitor::permissionRequirement()
{
    return QStringLiteral("an X11 session (or XWayland) whose X server offers the RECORD and XTEST extensions");
}

QString AccessibilityMonitor::permissionProblem() const
{
    return source().permissionProblem();
}

void AccessibilityMonitor::checkAccessibilityPermission(bool /*showPrompt*/)
{
    const bool granted = source().hasPermission();
    auto publish = [this, granted] {
        if (m_hasAccessibilityPermission != granted) {
            m_hasAccessibilityPermission = granted;
            emit hasAccessibilityPermissionChanged(granted);
        }
    };
    if (QThread::currentThread() == thread()) {
        publish();
    } else {
        QMetaObject::invokeMethod(this, publish, Qt::QueuedConnection);
    }
}

void AccessibilityMonitor::requestPermission()
{
    // No settings pane grants this here: the session either offers input
    // recording and injection or it does not. Check again shortly, in case
    // the user just switched to a session that does.
    checkAccessibilityPermission(true);
    QPointer<AccessibilityMonitor> self(this);
    QTimer::singleShot(500, Qt::PreciseTimer, this, [self] {
        if (!self) {
            return;
        }
        self->checkAccessibilityPermission(false);
        if (self->m_hasAccessibilityPermission) {
            self->startMonitoring();
        }
    });
}

void AccessibilityMonitor::startMonitoring()
{
    checkAccessibilityPermission(false);
    if (!m_hasAccessibilityPermission) {
        Log::line(QStringLiteral("AccessibilityMonitor: No permissions - monitoring disabled"));
        return;
    }
    stopMonitoring();
    if (!m_pollingThread) {
        m_pollingThread = new QThread();
        m_pollingThread->setObjectName(QStringLiteral("com.quillomarch.polling"));
        m_pollingThread->start(QThread::LowPriority);
    }
    QTimer* timer = new QTimer();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(pollIntervalMs);
    timer->moveToThread(m_pollingThread);
    QPointer<AccessibilityMonitor> self(this);
    connect(timer, &QTimer::timeout, timer, [self] {
        if (self) {
            self->pollSelectedText();
        }
    });
    m_timer = timer;
    // The first poll runs at once, then every 0.5 s.
    QMetaObject::invokeMethod(timer, [timer, self] {
        timer->start();
        if (self) {
            self->pollSelectedText();
        }
    });
    Log::line(QStringLiteral("AccessibilityMonitor: ✅ Polling started on background thread"));
}

void AccessibilityMonitor::stopMonitoring()
{
    if (!m_timer) {
        return;
    }
    QTimer* timer = m_timer;
    m_timer = nullptr;
    // Stopped and deleted on its own thread; waiting makes sure no poll step
    // starts after this returns.
    QMetaObject::invokeMethod(timer, [timer] { delete timer; }, Qt::BlockingQueuedConnection);
}

bool AccessibilityMonitor::isMonitoring() const
{
    return m_timer != nullptr;
}

void AccessibilityMonitor::pollSelectedText()
{
    const auto app = source().frontmostApplication();
    if (!app) {
        return;
    }
    const auto raw = source().selectedText(app->pid);
    if (!raw) {
        return;
    }
    const QString text = trimmed(*raw);
    bool stored = false;
    {
        QMutexLocker locker(&m_cacheLock);
        if (!text.isEmpty() && (text != m_cachedSelectedText || app->pid != m_cachedFromAppPID)) {
            m_cachedSelectedText = text;
            m_cachedFromAppPID = app->pid;
            stored = true;
        }
    }
    if (stored) {
        const QString name = app->name.isEmpty() ? QStringLiteral("Unknown") : app->name;
        Log::line(QStringLiteral("AccessibilityMonitor: 📝 Cached: '%1' from %2 (PID: %3)")
                      .arg(Log::redactedSelection(text), name)
                      .arg(app->pid));
    }
}

QString AccessibilityMonitor::getCachedSelectedTextForFrontmostApp()
{
    const auto app = source().frontmostApplication();
    if (!app) {
        return {};
    }
    QMutexLocker locker(&m_cacheLock);
    return m_cachedFromAppPID == app->pid ? trimmed(m_cachedSelectedText) : QString();
}

void AccessibilityMonitor::storeInCache(const QString& text, qint64 pid)
{
    QMutexLocker locker(&m_cacheLock);
    m_cachedSelectedText = text;
    m_cachedFromAppPID = pid;
}

// What one live read carries from step to step, between the threads.
struct AccessibilityMonitor::LiveRead
{
    std::function<void(int)> sleep;
    CopyFallback copyFallback = CopyFallback::allowed;
    FrontmostApplication app;
    QString name;
    QString cachedText;
    qint64 cachedPid = 0;
    bool isNonAX = false;
};

void AccessibilityMonitor::getCurrentSelectedText(QObject* context, SelectionHandler handler,
                                                  CopyFallback copyFallback)
{
    m_reads.append({context, std::move(handler), copyFallback});
    if (!m_readRunning) {
        startNextRead();
    }
}

void AccessibilityMonitor::onReadingThread(std::function<void()> step)
{
    if (!m_readingThread) {
        m_readingThread = new QThread();
        m_readingThread->setObjectName(QStringLiteral("com.quillomarch.selection-read"));
        m_readingContext = new QObject();
        m_readingContext->moveToThread(m_readingThread);
        m_readingThread->start();
    }
    QMetaObject::invokeMethod(m_readingContext, std::move(step), Qt::QueuedConnection);
}

void AccessibilityMonitor::onMainThread(std::function<void()> step)
{
    // The destructor waits for the reading thread, so this object is alive
    // here; a step still queued when it dies is dropped with it.
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

void AccessibilityMonitor::startNextRead()
{
    if (m_reads.isEmpty()) {
        return;
    }
    m_readRunning = true;
    checkAccessibilityPermission(false);
    if (!m_hasAccessibilityPermission) {
        Log::line(QStringLiteral("AccessibilityMonitor: No permissions"));
        onMainThread([this] { finishRead({}); });
        return;
    }
    auto read = std::make_shared<LiveRead>();
    read->sleep = m_sleep;
    read->copyFallback = m_reads.first().copyFallback;
    onReadingThread([this, read] { readOnReadingThread(read); });
}

void AccessibilityMonitor::readOnReadingThread(std::shared_ptr<LiveRead> read)
{
    const auto app = source().frontmostApplication();
    if (!app) {
        Log::line(QStringLiteral("AccessibilityMonitor: No frontmost app"));
        onMainThread([this] { finishRead({}); });
        return;
    }
    read->app = *app;
    read->name = app->name.isEmpty() ? QStringLiteral("Unknown") : app->name;
    {
        QMutexLocker locker(&m_cacheLock);
        read->cachedText = m_cachedSelectedText;
        read->cachedPid = m_cachedFromAppPID;
        read->isNonAX = m_nonAXApps.contains(app->pid);
    }
    Log::line(QStringLiteral("AccessibilityMonitor: getCurrentSelectedText() - App: %1 (PID: %2)")
                  .arg(read->name)
                  .arg(app->pid));
    Log::line(QStringLiteral("AccessibilityMonitor: Cache: '%1' from PID: %2")
                  .arg(Log::redactedSelection(read->cachedText))
                  .arg(read->cachedPid));

    const QString live = trimmed(source().selectedText(app->pid).value_or(QString()));
    if (!live.isEmpty()) {
        Log::line(QStringLiteral("AccessibilityMonitor: ✅ Got live text from Accessibility API: '%1'")
                      .arg(Log::redactedSelection(live)));
        storeInCache(live, app->pid);
        onMainThread([this, live] { finishRead(live); });
        return;
    }

    Log::line(
        QStringLiteral("AccessibilityMonitor: Live AX empty/failed for %1, trying pasteboard...").arg(read->name));
    if (TerminalWindows::isTerminalClass(app->windowClass)) {
        // Ctrl+C there would interrupt the program running in it.
        Log::line(
            QStringLiteral("AccessibilityMonitor: Not sending Ctrl+C to terminal window (%1)").arg(app->windowClass));
        onMainThread([this, read] { concludeRead(read, {}); });
        return;
    }
    if (read->copyFallback == CopyFallback::notAfterPlainClick) {
        // Nothing can have been selected that the selection did not report.
        Log::line(QStringLiteral("AccessibilityMonitor: Not sending Ctrl+C after a plain click"));
        onMainThread([this, read] { concludeRead(read, {}); });
        return;
    }
    Log::line(QStringLiteral("AccessibilityMonitor: Simulating Ctrl+C to copy selection..."));
    onMainThread([this, read] {
        // A restore still pending holds the user's real clipboard; put it back
        // first (unless the user copied since), or the snapshot would take our
        // copied selection for it. The restore answers other clients from the
        // main thread, so it happens there.
        restoreThen([this, read] { onReadingThread([this, read] { copyOnReadingThread(read); }); });
    });
}

void AccessibilityMonitor::copyOnReadingThread(std::shared_ptr<LiveRead> read)
{
    CopiedText copied = getTextFromPasteboard(read->app, read->sleep);
    onMainThread([this, read, copied = std::move(copied)] {
        if (copied.someoneCopied) {
            Log::line(QStringLiteral(
                "AccessibilityMonitor: Something new was copied since; the clipboard is not put back"));
        } else if (!copied.restore.previous.isEmpty()) {
            m_pendingRestore = copied.restore;
            m_restoreTimer.start();
        }
        concludeRead(read, copied.text);
    });
}

void AccessibilityMonitor::concludeRead(const std::shared_ptr<LiveRead>& read, const QString& copied)
{
    const qint64 pid = read->app.pid;
    if (!copied.isEmpty()) {
        Log::line(QStringLiteral("AccessibilityMonitor: ✅ Got text from pasteboard: '%1'")
                      .arg(Log::redactedSelection(copied)));
        storeInCache(copied, pid);
        finishRead(copied);
        return;
    }

    if (!read->cachedText.isEmpty() && read->cachedPid == pid) {
        if (!read->isNonAX) {
            Log::line(QStringLiteral("AccessibilityMonitor: Using cached text (fallback): '%1'")
                          .arg(Log::redactedSelection(read->cachedText)));
            finishRead(read->cachedText);
            return;
        }
    } else {
        QMutexLocker locker(&m_cacheLock);
        m_nonAXApps.insert(pid);
    }
    Log::line(QStringLiteral("AccessibilityMonitor: ❌ All methods failed for %1").arg(read->name));
    finishRead({});
}

void AccessibilityMonitor::finishRead(const QString& text)
{
    m_readRunning = false;
    if (!m_reads.isEmpty()) {
        const PendingRead done = m_reads.takeFirst();
        if (done.context && done.handler) {
            done.handler(text);
        }
    }
    // The handler may have asked for a read of its own, which then runs.
    if (!m_readRunning) {
        startNextRead();
    }
}

AccessibilityMonitor::CopiedText AccessibilityMonitor::getTextFromPasteboard(const FrontmostApplication& app,
                                                                             const std::function<void(int)>& sleep)
{
    CopiedText result;
    result.restore.previous = copy().saveClipboard();
    copy().clearClipboard();
    // Every take of the clipboard from here on is the chord's copy or
    // someone's own.
    const ClipboardMark cleared = copy().clipboardMark();
    copy().sendCopyCommand(app);

    static constexpr int waitsMs[] = {50, 50, 100, 150};
    std::optional<QString> text;
    for (int attempt = 1; attempt <= 4; ++attempt) {
        sleep(waitsMs[attempt - 1]);
        text = copy().clipboardText();
        if (text && !text->isEmpty()) {
            Log::line(QStringLiteral("AccessibilityMonitor: Pasteboard got text on attempt %1").arg(attempt));
            break;
        }
    }
    // Taken at once: what the user copies from here on is theirs to keep.
    result.restore.copied = copy().clipboardMark();
    result.restore.copiedText = text;
    if (copy().takersBetween(cleared, result.restore.copied, app) == ClipboardTakers::someoneElse) {
        // Nothing is put back over their copy, and the text read is not
        // known to be the selection: the copy counts as having found nothing.
        result.someoneCopied = true;
        return result;
    }
    result.text = trimmed(text.value_or(QString()));
    return result;
}

void AccessibilityMonitor::restoreThen(std::function<void()> next)
{
    if (m_restoreTimer.isActive()) {
        m_restoreTimer.stop();
        startRestore();
    }
    if (m_restoreChecked) {
        m_afterRestore.append(std::move(next));
    } else {
        next();
    }
}

void AccessibilityMonitor::startRestore()
{
    auto restore = std::make_shared<const PendingRestore>(std::exchange(m_pendingRestore, {}));
    m_restoreChecked = restore;
    onReadingThread([this, restore] {
        const bool newerText = holdsNewerText(*restore);
        onMainThread([this, restore, newerText] {
            m_restoreChecked.reset();
            putBack(*restore, newerText);
            const auto next = std::exchange(m_afterRestore, {});
            for (const auto& step : next) {
                step();
            }
        });
    });
}

bool AccessibilityMonitor::holdsNewerText(const PendingRestore& restore)
{
    // An application that owns the clipboard already may put a new copy there
    // without taking it anew; only its text tells. No text at all (its owner
    // ended, or does not answer) is no newer copy: the mark decides then.
    const std::optional<QString> now = copy().clipboardText();
    return now && now != restore.copiedText;
}

void AccessibilityMonitor::putBack(const PendingRestore& restore, bool newerText)
{
    if (newerText ||
        copy().restoreClipboard(restore.previous, restore.copied) == ClipboardRestore::newerCopyKept) {
        Log::line(QStringLiteral("AccessibilityMonitor: Something new was copied since; the clipboard is not put back"));
    }
}
