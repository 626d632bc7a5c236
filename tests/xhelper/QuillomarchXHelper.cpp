// A tiny X client the desktop tests drive through its standard input, one
// command a line. It stands in for "another application": it takes the
// focus, owns PRIMARY or CLIPBOARD, answers Ctrl+C by copying, and prints
// every key it receives so a test can see what reached it.
//
//   window <class>            map a window of that WM_CLASS and focus it
//   primary <text>            own PRIMARY with the text
//   primary-silent            own PRIMARY but never answer requests for it
//   copy-answers <text>       on Ctrl+C, own CLIPBOARD with the text
//   clipboard <target> <hex>  add a format to CLIPBOARD (first one clears)
//   copy <text>               take CLIPBOARD anew with the text alone, as a
//                             copy the user makes (even while already owning it)
//   copy-in-place <text>      the same, without taking it anew while owning it
//                             (as toolkits that only change what they serve)
//   clipboard-silent          own CLIPBOARD but never answer requests for it
//                             (until a Ctrl+C copies); prints "unanswered <target>"
//   read-clipboard <target>   print "clipboard <target> <hex>" or "clipboard <target> none"
//   ping                      print "pong" (all earlier output is out)
//   quit
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
Display* display = nullptr;
Window window = None;
std::string primaryText;
bool primarySilent = false;
bool clipboardSilent = false;
std::string copyText;
bool answersCopy = false;
std::vector<std::pair<std::string, std::string>> clipboardItems; // target, bytes

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string unhex(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        out += char(std::stoi(text.substr(i, 2), nullptr, 16));
    }
    return out;
}

Atom atom(const char* name)
{
    return XInternAtom(display, name, False);
}

std::string atomName(Atom a)
{
    char* name = XGetAtomName(display, a);
    std::string result = name ? name : "";
    if (name) {
        XFree(name);
    }
    return result;
}

void answer(const XSelectionRequestEvent& request)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    const Atom property = request.property == None ? request.target : request.property;
    std::vector<std::pair<std::string, std::string>> items;
    if (request.selection == XA_PRIMARY) {
        if (primarySilent) {
            return;
        }
        items = {{"UTF8_STRING", primaryText}};
    } else {
        if (clipboardSilent) {
            say("unanswered " + atomName(request.target));
            return;
        }
        items = clipboardItems;
    }
    const std::string wanted = atomName(request.target);
    if (wanted == "TARGETS") {
        std::vector<long> atoms{long(atom("TARGETS"))};
        for (auto& item : items) {
            atoms.push_back(long(atom(item.first.c_str())));
        }
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(atoms.data()), int(atoms.size()));
        reply.xselection.property = property;
    } else {
        for (auto& item : items) {
            if (item.first == wanted || (wanted == "STRING" && item.first == "UTF8_STRING")) {
                XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(item.second.data()), int(item.second.size()));
                reply.xselection.property = property;
                break;
            }
        }
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

void ownClipboard()
{
    XSetSelectionOwner(display, atom("CLIPBOARD"), window, CurrentTime);
    XFlush(display);
}

void readClipboard(const std::string& target)
{
    const Atom property = atom("HELPER_READ");
    XConvertSelection(display, atom("CLIPBOARD"), atom(target.c_str()), property, window, CurrentTime);
    XFlush(display);
    for (int waited = 0; waited < 3000; waited += 10) {
        XEvent event;
        while (XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) {
            if (event.xselection.property == None) {
                say("clipboard " + target + " none");
                return;
            }
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                               &after, &data);
            std::string bytes;
            if (format == 32) {
                // TARGETS: print the names, comma separated.
                for (unsigned long i = 0; i < count; ++i) {
                    if (i) {
                        bytes += ',';
                    }
                    bytes += atomName(Atom(reinterpret_cast<long*>(data)[i]));
                }
            } else {
                bytes.assign(reinterpret_cast<char*>(data), count * (format / 8));
            }
            if (data) {
                XFree(data);
            }
            say("clipboard " + target + " " + hex(bytes));
            return;
        }
        usleep(10000);
    }
    say("clipboard " + target + " none");
}

void makeWindow(const std::string& cls)
{
    XSetWindowAttributes attributes{};
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask |
                            PropertyChangeMask;
    window = XCreateWindow(display, DefaultRootWindow(display), 50, 50, 400, 300, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWEventMask, &attributes);
    XClassHint hint;
    std::string name = cls;
    hint.res_name = name.data();
    hint.res_class = name.data();
    XSetClassHint(display, window, &hint);
    XMapRaised(display, window);
    XEvent event;
    XWindowEvent(display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify) {
        XWindowEvent(display, window, StructureNotifyMask, &event);
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    say("ready " + std::to_string(window));
}

void command(const std::string& line)
{
    const size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (verb == "window") {
        makeWindow(rest);
    } else if (verb == "focus") {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        say("focused");
    } else if (verb == "primary" || verb == "primary-silent") {
        primaryText = rest;
        primarySilent = verb == "primary-silent";
        XSetSelectionOwner(display, XA_PRIMARY, window, CurrentTime);
        XSync(display, False);
        say("primary-owned");
    } else if (verb == "copy-answers") {
        copyText = rest;
        answersCopy = true;
        say("copy-armed");
    } else if (verb == "clipboard") {
        const size_t split = rest.find(' ');
        if (clipboardItems.empty() || XGetSelectionOwner(display, atom("CLIPBOARD")) != window) {
            clipboardItems.clear();
        }
        clipboardItems.emplace_back(rest.substr(0, split), unhex(rest.substr(split + 1)));
        clipboardSilent = false;
        ownClipboard();
        XSync(display, False);
        say("clipboard-owned");
    } else if (verb == "copy" || verb == "copy-in-place") {
        clipboardItems = {{"UTF8_STRING", rest}};
        clipboardSilent = false;
        if (verb == "copy" || XGetSelectionOwner(display, atom("CLIPBOARD")) != window) {
            ownClipboard();
        }
        XSync(display, False);
        say("clipboard-owned");
    } else if (verb == "clipboard-silent") {
        clipboardItems = {{"UTF8_STRING", "never sent"}};
        clipboardSilent = true;
        ownClipboard();
        XSync(display, False);
        say("clipboard-owned");
    } else if (verb == "read-clipboard") {
        readClipboard(rest);
    } else if (verb == "ping") {
        XSync(display, False);
        say("pong");
    } else if (verb == "quit") {
        std::exit(0);
    }
}

void event(XEvent& e)
{
    if (e.type == KeyPress || e.type == KeyRelease) {
        const KeySym sym = XLookupKeysym(&e.xkey, 0);
        const char* name = XKeysymToString(sym);
        char state[16];
        std::snprintf(state, sizeof state, "%x", e.xkey.state);
        say(std::string("key ") + (e.type == KeyPress ? "press " : "release ") + (name ? name : "?") + " state=" +
            state);
        if (e.type == KeyPress && sym == XK_c && (e.xkey.state & ControlMask) && answersCopy) {
            clipboardItems = {{"UTF8_STRING", copyText}};
            clipboardSilent = false;
            ownClipboard();
            say("copied");
        }
    } else if (e.type == SelectionRequest) {
        answer(e.xselectionrequest);
    } else if (e.type == SelectionClear) {
        say("lost " + atomName(e.xselectionclear.selection));
    }
}
} // namespace

int main()
{
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    // Under a window manager the window is mapped inside a frame that may not
    // be on screen yet when the focus is asked for; that failure is harmless
    // (the manager focuses a new window itself) and must not end the helper.
    XSetErrorHandler([](Display*, XErrorEvent* error) {
        std::fprintf(stderr, "X error %d (request %d)\n", int(error->error_code), int(error->request_code));
        return 0;
    });
    std::string buffer;
    for (;;) {
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            event(e);
        }
        pollfd fds[2] = {{0, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
        ::poll(fds, 2, 100);
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char chunk[4096];
            const ssize_t n = ::read(0, chunk, sizeof chunk);
            if (n <= 0) {
                return 0;
            }
            buffer.append(chunk, size_t(n));
            size_t newline;
            while ((newline = buffer.find('\n')) != std::string::npos) {
                command(buffer.substr(0, newline));
                buffer.erase(0, newline + 1);
            }
        }
    }
}
