#include "platform/x11/X11SimulatedCopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

// Xlib after Qt: its macros (Bool, Status, None) break Qt headers.
#include "platform/x11/X11ClipboardKeeper.h"
#include "platform/x11/X11InjectedEvents.h"
#include "platform/x11/X11InputTranslator.h"
#include "platform/x11/X11Support.h"
#include "platform/TerminalWindows.h"
#include "utilities/Log.h"
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <utility>
#include <vector>

namespace {
// All the formats of a clipboard together may take this long to read; an
// owner slower than that loses the formats not read by then.
constexpr int snapshotBudgetMs = 1000;

bool isMetaTarget(const QByteArray& name)
{
    return name == "TARGETS" || name == "MULTIPLE" || name == "TIMESTAMP" || name == "SAVE_TARGETS" ||
           name == "DELETE" || name == "INSERT_SELECTION" || name == "INSERT_PROPERTY";
}

// The keys as the devices send them, before the server folds them into the
// keyboard's state: once a fake release of ours has lifted a key the user
// holds, the user's own release changes nothing there (and reading the
// keyboard shows the key up either way), but it shows here. Covers every
// device, the physical keyboards and the fake one alike.
class RawKeyWatch
{
public:
    explicit RawKeyWatch(Display* display) : m_display(display)
    {
        int event = 0;
        int error = 0;
        // Raw events reach every client that asks from version 2.1 on (before,
        // none while another client grabs the keyboard).
        int major = 2;
        int minor = 2;
        if (X11::broken(display) || !XQueryExtension(display, "XInputExtension", &m_opcode, &event, &error) ||
            XIQueryVersion(display, &major, &minor) != Success || X11::broken(display)) {
            return;
        }
        select(true);
        XSync(display, False);
        m_watching = !X11::broken(display);
    }

    ~RawKeyWatch()
    {
        if (!m_watching || X11::broken(m_display)) {
            return;
        }
        select(false);
        XSync(m_display, False);
        // What came before the selection ended is no one else's business.
        take();
    }

    RawKeyWatch(const RawKeyWatch&) = delete;
    RawKeyWatch& operator=(const RawKeyWatch&) = delete;

    bool watching() const { return m_watching; }

    // Of the keys we lifted with one fake release each, those the user still
    // holds: a release beyond ours means the user let go (in whichever order
    // the two came), a press after it that the key is held again. Call once
    // the server has answered a round trip made after the last of ours.
    std::vector<KeyCode> stillHeld(const std::vector<KeyCode>& lifted)
    {
        struct Key
        {
            KeyCode code;
            int oursLeft = 1;
            bool held = true;
        };
        std::vector<Key> keys;
        for (KeyCode code : lifted) {
            keys.push_back({code});
        }
        for (const auto& [code, press] : take()) {
            for (Key& key : keys) {
                if (key.code != code) {
                    continue;
                }
                if (press) {
                    key.held = true;
                } else if (key.oursLeft > 0) {
                    --key.oursLeft;
                } else {
                    key.held = false;
                }
            }
        }
        std::vector<KeyCode> held;
        for (const Key& key : keys) {
            if (key.held) {
                held.push_back(key.code);
            }
        }
        return held;
    }

private:
    void select(bool on)
    {
        unsigned char mask[XIMaskLen(XI_RawKeyRelease)] = {};
        if (on) {
            XISetMask(mask, XI_RawKeyPress);
            XISetMask(mask, XI_RawKeyRelease);
        }
        XIEventMask events{XIAllMasterDevices, int(sizeof mask), mask};
        XISelectEvents(m_display, DefaultRootWindow(m_display), &events, 1);
    }

    static Bool isRawKey(Display*, XEvent* event, XPointer opcode)
    {
        const XGenericEventCookie& cookie = event->xcookie;
        return cookie.type == GenericEvent && cookie.extension == *reinterpret_cast<int*>(opcode) &&
               (cookie.evtype == XI_RawKeyPress || cookie.evtype == XI_RawKeyRelease);
    }

    // The raw key events queued so far, in order: (key, pressed).
    std::vector<std::pair<KeyCode, bool>> take()
    {
        std::vector<std::pair<KeyCode, bool>> keys;
        XEvent event;
        while (!X11::broken(m_display) &&
               XCheckIfEvent(m_display, &event, isRawKey, reinterpret_cast<XPointer>(&m_opcode))) {
            XGenericEventCookie& cookie = event.xcookie;
            if (XGetEventData(m_display, &cookie)) {
                const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
                keys.emplace_back(KeyCode(raw->detail), cookie.evtype == XI_RawKeyPress);
                XFreeEventData(m_display, &cookie);
            }
        }
        return keys;
    }

    Display* m_display;
    int m_opcode = 0;
    bool m_watching = false;
};

void fakeKey(Display* display, KeyCode code, bool press)
{
    if (X11::broken(display)) {
        return;
    }
    X11InjectedEvents::shared().expect(code, press);
    XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
}
} // namespace

X11SimulatedCopy::X11SimulatedCopy(QObject* parent, ChordHold whileChordHeld, QStringList keeperCommand)
    : QObject(parent), m_whileChordHeld(std::move(whileChordHeld)), m_keeperCommand(std::move(keeperCommand))
{
    openWatch();
}

X11SimulatedCopy::~X11SimulatedCopy()
{
    handOverToKeeper();
    delete m_notifier;
    delete m_watchNotifier;
    X11::closeDisplay(m_owner);
    X11::closeDisplay(m_watch);
}

void X11SimulatedCopy::handOverToKeeper()
{
    if (m_keeperCommand.isEmpty() || !m_owner || X11::broken(m_owner)) {
        return;
    }
    const Atom clipboard = X11::atom(m_owner, "CLIPBOARD");
    unsigned long ours = 0;
    const QList<ClipboardSnapshot::Item> items = served(&ours);
    if (items.isEmpty() || X11::broken(m_owner) || XGetSelectionOwner(m_owner, clipboard) != ours) {
        return;
    }
    auto fail = [] {
        Log::line(QStringLiteral("X11SimulatedCopy: ⚠️ Could not keep the clipboard after quitting"));
    };
    // Handed over through a file only this user can read, in the session's
    // own folder where there is one, gone once the keeper has it open.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    QTemporaryFile content(folder + QStringLiteral("/quillomarch-clipboard-XXXXXX"));
    if (!content.open() || content.write(X11ClipboardKeeper::encode(items, ours)) < 0 || !content.flush()) {
        fail();
        return;
    }
    QProcess keeper;
    keeper.setProgram(m_keeperCommand.first());
    keeper.setArguments(m_keeperCommand.mid(1));
    keeper.setStandardInputFile(content.fileName());
    keeper.setStandardOutputFile(QProcess::nullDevice());
    if (!keeper.startDetached()) {
        fail();
        return;
    }
    // Until the keeper holds it, the content is ours to serve: a client that
    // asks meanwhile is answered, and the clipboard is never empty between us.
    QElapsedTimer waited;
    waited.start();
    while (!X11::broken(m_owner) && XGetSelectionOwner(m_owner, clipboard) == ours) {
        if (waited.elapsed() >= keeperTakeOverMs) {
            fail();
            return;
        }
        serveRequests();
        QThread::msleep(10);
    }
}

bool X11SimulatedCopy::ensureOwnerConnection()
{
    if (m_owner) {
        return !X11::broken(m_owner);
    }
    m_owner = X11::openDisplay();
    if (!m_owner) {
        return false;
    }
    const Window window = XCreateSimpleWindow(m_owner, DefaultRootWindow(m_owner), -10, -10, 1, 1, 0, 0, 0);
    XFlush(m_owner);
    {
        QMutexLocker locker(&m_servedLock);
        m_ownerWindow = window;
    }
    m_notifier = new QSocketNotifier(ConnectionNumber(m_owner), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11SimulatedCopy::serveRequests);
    return true;
}

QList<ClipboardSnapshot::Item> X11SimulatedCopy::served(unsigned long* ownerWindow) const
{
    QMutexLocker locker(&m_servedLock);
    *ownerWindow = m_ownerWindow;
    return m_served;
}

void X11SimulatedCopy::openWatch()
{
    m_watch = X11::openDisplay();
    const Atom clipboard = X11::atom(m_watch, "CLIPBOARD");
    int eventBase = 0;
    int errorBase = 0;
    int major = 1; // the selection events came with the first version
    int minor = 0;
    if (!X11::broken(m_watch) && XFixesQueryExtension(m_watch, &eventBase, &errorBase) && !X11::broken(m_watch) &&
        XFixesQueryVersion(m_watch, &major, &minor) && !X11::broken(m_watch)) {
        XFixesSelectSelectionInput(m_watch, DefaultRootWindow(m_watch), clipboard,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
        m_fixesEventBase = eventBase;
    }
    if (X11::broken(m_watch)) {
        return;
    }
    m_watched.owner = XGetSelectionOwner(m_watch, clipboard);
    if (X11::broken(m_watch) || m_fixesEventBase < 0) {
        return;
    }
    // Every copy on the desktop is told here: read as they come, so they do
    // not pile up between two lookups.
    m_watchNotifier = new QSocketNotifier(ConnectionNumber(m_watch), QSocketNotifier::Read, this);
    connect(m_watchNotifier, &QSocketNotifier::activated, this, [this] {
        QMutexLocker locker(&m_watchLock);
        if (X11::broken(m_watch)) {
            // The socket of a dead connection reads as ready for ever.
            m_watchNotifier->setEnabled(false);
            return;
        }
        takeWatchedChanges();
    });
}

void X11SimulatedCopy::takeWatchedChanges()
{
    while (!X11::broken(m_watch) && XPending(m_watch) > 0) {
        XEvent event;
        XNextEvent(m_watch, &event);
        if (m_fixesEventBase < 0 || event.type != m_fixesEventBase + XFixesSelectionNotify) {
            continue;
        }
        const auto* change = reinterpret_cast<const XFixesSelectionNotifyEvent*>(&event);
        // An owner that goes away leaves the clipboard empty, taken by no one.
        m_watched.owner = change->owner;
        m_watched.time = change->selection_timestamp;
        if (change->subtype == XFixesSetSelectionOwnerNotify) {
            ++m_watched.takes;
        }
    }
}

ClipboardMark X11SimulatedCopy::watchedNow()
{
    if (X11::broken(m_watch)) {
        return m_watched;
    }
    // The server tells each change before it answers a request made after it,
    // so after this round trip every change made so far is in.
    XSync(m_watch, False);
    takeWatchedChanges();
    if (m_fixesEventBase < 0 && !X11::broken(m_watch)) {
        m_watched.owner = XGetSelectionOwner(m_watch, X11::atom(m_watch, "CLIPBOARD"));
    }
    return m_watched;
}

bool X11SimulatedCopy::stillHolds(const ClipboardMark& now, const ClipboardMark& over) const
{
    if (m_fixesEventBase >= 0) {
        // Taken by no one since, not even again by the same window. (Its owner
        // may have ended meanwhile: then nobody copied anything newer either.)
        return now.takes == over.takes;
    }
    // Told nothing: the same window, or none, holds it.
    return now.owner == over.owner || now.owner == None;
}

ClipboardMark X11SimulatedCopy::clipboardMark()
{
    QMutexLocker locker(&m_watchLock);
    return watchedNow();
}

ClipboardTakers X11SimulatedCopy::takersBetween(const ClipboardMark& from, const ClipboardMark& to,
                                                const FrontmostApplication& target)
{
    if (m_fixesEventBase >= 0) {
        if (to.takes == from.takes) {
            return ClipboardTakers::nobody;
        }
        if (to.takes > from.takes + 1) {
            return ClipboardTakers::someoneElse;
        }
    } else if (to.owner == None) {
        return ClipboardTakers::nobody;
    }
    // Taken once (or, where the server does not tell each take, held by
    // someone): by the target unless the server names another client as the
    // holder (an owner gone since, or a server without XRes, names none).
    const qint64 holder = X11::windowPid(X11::threadDisplay(), Window(to.owner));
    return holder > 0 && target.pid > 0 && holder != target.pid ? ClipboardTakers::someoneElse
                                                                : ClipboardTakers::theTargetAlone;
}

ClipboardSnapshot X11SimulatedCopy::saveClipboard()
{
    ClipboardSnapshot snapshot;
    Display* display = X11::threadDisplay();
    const Atom clipboard = X11::atom(display, "CLIPBOARD");
    if (X11::broken(display)) {
        return snapshot;
    }
    const Window owner = XGetSelectionOwner(display, clipboard);
    if (owner == None || X11::broken(display)) {
        return snapshot;
    }
    snapshot.hadOwner = true;
    unsigned long ours = 0;
    const QList<ClipboardSnapshot::Item> items = served(&ours);
    if (ours && owner == ours) {
        // What we serve is at hand; asking ourselves would wait on the main
        // thread's event loop (or, called there, on this very thread).
        snapshot.items = items;
        return snapshot;
    }
    QElapsedTimer clock;
    clock.start();
    QList<Atom> targets;
    if (auto list = X11::readSelection(display, clipboard, X11::atom(display, "TARGETS"))) {
        if (list->format == 32) {
            const auto* atoms = reinterpret_cast<const long*>(list->data.constData());
            for (unsigned long i = 0; i < list->itemCount; ++i) {
                targets.append(Atom(atoms[i]));
            }
        }
    }
    if (targets.isEmpty()) {
        targets = {X11::atom(display, "UTF8_STRING"), XA_STRING};
    }
    for (Atom target : targets) {
        const QByteArray name = X11::atomName(display, target);
        const int left = snapshotBudgetMs - int(clock.elapsed());
        if (X11::broken(display)) {
            break;
        }
        if (name.isEmpty() || isMetaTarget(name) || left <= 0) {
            continue;
        }
        if (auto data = X11::readSelection(display, clipboard, target, std::min(left, X11::selectionReadTimeoutMs))) {
            snapshot.items.append({name, X11::atomName(display, data->type), data->format, data->data, data->itemCount});
        }
    }
    return snapshot;
}

void X11SimulatedCopy::clearClipboard()
{
    Display* display = X11::threadDisplay();
    const Atom clipboard = X11::atom(display, "CLIPBOARD");
    if (X11::broken(display)) {
        return;
    }
    XSetSelectionOwner(display, clipboard, None, CurrentTime);
    XSync(display, False);
    QMutexLocker locker(&m_servedLock);
    m_served.clear();
}

std::optional<QString> X11SimulatedCopy::clipboardText()
{
    Display* display = X11::threadDisplay();
    const Atom clipboard = X11::atom(display, "CLIPBOARD");
    if (X11::broken(display)) {
        return std::nullopt;
    }
    unsigned long ours = 0;
    const QList<ClipboardSnapshot::Item> items = served(&ours);
    if (ours && XGetSelectionOwner(display, clipboard) == ours) {
        for (const auto& item : items) {
            if (item.target == "UTF8_STRING" && item.format == 8) {
                return QString::fromUtf8(item.data);
            }
        }
        return std::nullopt;
    }
    return X11::readSelectionText(display, clipboard);
}

ClipboardRestore X11SimulatedCopy::restoreClipboard(const ClipboardSnapshot& snapshot, const ClipboardMark& over)
{
    QMutexLocker locker(&m_watchLock);
    if (!stillHolds(watchedNow(), over)) {
        return ClipboardRestore::newerCopyKept;
    }
    const ClipboardRestore outcome = takeBack(snapshot, over);
    if (outcome == ClipboardRestore::restored) {
        return outcome;
    }
    {
        QMutexLocker servedLocker(&m_servedLock);
        m_served.clear();
    }
    // Refused: someone took the clipboard between the look and the claim.
    if (!stillHolds(watchedNow(), over)) {
        return ClipboardRestore::newerCopyKept;
    }
    Log::line(QStringLiteral("AccessibilityMonitor: ⚠️ Could not put the clipboard back"));
    return ClipboardRestore::failed;
}

ClipboardRestore X11SimulatedCopy::takeBack(const ClipboardSnapshot& snapshot, const ClipboardMark& over)
{
    if (!ensureOwnerConnection()) {
        return ClipboardRestore::failed;
    }
    const Atom clipboard = X11::atom(m_owner, "CLIPBOARD");
    if (X11::broken(m_owner)) {
        return ClipboardRestore::failed;
    }
    // Claimed as of the marked content's own time: the server refuses a claim
    // older than the clipboard's latest, so a copy made after the look above
    // still wins.
    const Time asOf = over.time != 0 ? Time(over.time) : CurrentTime;
    const Window to = snapshot.items.isEmpty() ? None : m_ownerWindow;
    {
        QMutexLocker servedLocker(&m_servedLock);
        m_served = snapshot.items;
    }
    XSetSelectionOwner(m_owner, clipboard, to, asOf);
    XSync(m_owner, False);
    if (X11::broken(m_owner)) {
        return ClipboardRestore::failed;
    }
    const Window owner = XGetSelectionOwner(m_owner, clipboard);
    if (X11::broken(m_owner) || owner != to) {
        return ClipboardRestore::failed;
    }
    return ClipboardRestore::restored;
}

void X11SimulatedCopy::serveRequests()
{
    if (!m_owner) {
        return;
    }
    if (X11::broken(m_owner)) {
        // The socket of a dead connection reads as ready for ever.
        m_notifier->setEnabled(false);
        return;
    }
    while (XPending(m_owner) > 0 && !X11::broken(m_owner)) {
        XEvent event;
        XNextEvent(m_owner, &event);
        if (event.type == SelectionRequest) {
            answer(event);
        } else if (event.type == SelectionClear) {
            // Someone copied something new: what we held is history. (A clear
            // that we followed by taking the clipboard back is not.)
            const Atom clipboard = X11::atom(m_owner, "CLIPBOARD");
            if (!X11::broken(m_owner) && XGetSelectionOwner(m_owner, clipboard) != m_ownerWindow) {
                QMutexLocker locker(&m_servedLock);
                m_served.clear();
            }
        }
    }
}

void X11SimulatedCopy::answer(const XEvent& event)
{
    unsigned long ours = 0;
    X11ClipboardKeeper::answer(m_owner, event, served(&ours));
}

bool X11SimulatedCopy::sendCopyCommand(const FrontmostApplication& target)
{
    if (TerminalWindows::isTerminalClass(target.windowClass)) {
        return false;
    }
    Display* display = X11::threadDisplay();
    if (X11::broken(display)) {
        return false;
    }
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode c = XKeysymToKeycode(display, XK_c);
    if (!control || !c || X11::broken(display)) {
        return false;
    }
    // Shift, Alt or Super still held from the gesture would turn the chord
    // into another command; lift them for its duration. The watch starts
    // first, so a release that comes while the keyboard is read is seen too.
    RawKeyWatch watch(display);
    char keymap[32] = {};
    XQueryKeymap(display, keymap);
    std::vector<KeyCode> lifted;
    for (int code = 8; code < 256 && !X11::broken(display); ++code) {
        if (!(keymap[code / 8] & (1 << (code % 8)))) {
            continue;
        }
        const auto modifier = X11InputTranslator::modifierOf(quint32(XkbKeycodeToKeysym(display, KeyCode(code), 0, 0)));
        if (modifier && *modifier != ModifierFlag::control) {
            lifted.push_back(KeyCode(code));
        }
    }
    for (KeyCode code : lifted) {
        fakeKey(display, code, false);
    }
    fakeKey(display, control, true);
    fakeKey(display, c, true);
    // The hold counts from when the server has taken the chord.
    if (!X11::broken(display)) {
        XSync(display, False);
    }
    if (m_whileChordHeld) {
        m_whileChordHeld();
    } else {
        QThread::msleep(chordHoldMs);
    }
    fakeKey(display, c, false);
    fakeKey(display, control, false);
    // Only what the user still holds goes down again: a key the user let go
    // meanwhile would stay down for the whole desktop. (Where the server
    // cannot tell, every lifted key goes down again, as the user most likely
    // still holds it.)
    if (watch.watching() && !lifted.empty() && !X11::broken(display)) {
        XSync(display, False);
        lifted = watch.stillHeld(lifted);
    }
    for (KeyCode code : lifted) {
        fakeKey(display, code, true);
    }
    if (X11::broken(display)) {
        return false;
    }
    XSync(display, False);
    return true;
}
