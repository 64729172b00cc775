// Drops files on a window of a running program under X, as a file manager's drag does:
//   ulvo-drop PID X Y FILE...
// The window is the largest one that the program shows; X and Y are inside it. The tool is
// the drag's source in the XDND protocol (version 5) and hands over the files as
// text/uri-list. Ends 0 when the window took the drop, 1 when it refused it or did not
// answer within ten seconds, 2 on bad arguments.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Goes into the top byte of XdndEnter's second word, as kXdndVersion << 24 in main.
constexpr long kXdndVersion = 5;
// One span for the whole exchange, counted from just before the wait loop, not per message; when
// it runs out main reports no answer and ends 1.
constexpr auto kAnswerTime = std::chrono::seconds(10);

// Interned once at start so that incoming messages and selection targets compare as plain atoms;
// with False each name is made if the server lacks it.
struct Atoms {
    explicit Atoms(Display* d)
        : pid(XInternAtom(d, "_NET_WM_PID", False)),
          selection(XInternAtom(d, "XdndSelection", False)),
          enter(XInternAtom(d, "XdndEnter", False)),
          position(XInternAtom(d, "XdndPosition", False)),
          status(XInternAtom(d, "XdndStatus", False)),
          leave(XInternAtom(d, "XdndLeave", False)),
          drop(XInternAtom(d, "XdndDrop", False)),
          finished(XInternAtom(d, "XdndFinished", False)),
          copy(XInternAtom(d, "XdndActionCopy", False)),
          uriList(XInternAtom(d, "text/uri-list", False)),
          targets(XInternAtom(d, "TARGETS", False)) {}
    Atom pid, selection, enter, position, status, leave, drop, finished, copy, uriList, targets;
};

// Reads _NET_WM_PID as one 32-bit CARDINAL and gives -1 when the property is absent or has another
// type, format or length; Xlib hands back 32-bit items as unsigned long, hence the read through
// that type.
long windowPid(Display* d, Window w, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32 && count == 1) {
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    // Freed whatever the checks decided, since Xlib may return data of another type or length.
    if (data != nullptr) XFree(data);
    return pid;
}

// The largest shown window of the process below w.
void findWindow(Display* d, Window w, long pid, Atom pidAtom, Window* best, long* bestArea) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window that has gone or cannot be queried adds nothing and leaves best as it was.
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (windowPid(d, children[i], pidAtom) == pid && XGetWindowAttributes(d, children[i], &a) &&
            a.map_state == IsViewable && static_cast<long>(a.width) * a.height > *bestArea) {
            *best = children[i];
            *bestArea = static_cast<long>(a.width) * a.height;
        }
        // Every child is searched, matched or not, because the program's shown window can sit
        // below a frame that another client made; the comparison is strict, so of two windows of
        // equal area the one met first in the walk stays.
        findWindow(d, children[i], pid, pidAtom, best, bestArea);
    }
    if (children != nullptr) XFree(children);
}

// Fills a 32-bit client message from at most five values, the size of data.l; with an empty event
// mask it goes only to the client that made target.
void sendMessage(Display* d, Window target, Atom type, std::initializer_list<long> data) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = d;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    int i = 0;
    for (long v : data) e.xclient.data.l[i++] = v;
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
}

// Keeps letters, digits and / - _ . ~ and writes every other byte as %XX in upper-case hex, byte
// by byte: "/tmp/a b" becomes "/tmp/a%20b", and a two-byte UTF-8 letter becomes two escapes.
std::string percentEncoded(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half of the byte, then low: a space (0x20) gives '2' then '0'.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Hands the files to the window that asks for them.
void answerRequest(Display* d, const Atoms& atoms, const XSelectionRequestEvent& r, const std::string& uris) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    reply.xselection.property = None;
    // A requestor that names no property gets the answer in a property named after the target.
    const Atom property = r.property != None ? r.property : r.target;
    // The list goes as 8-bit bytes, one URI per line ending in CR LF.
    if (r.target == atoms.uriList) {
        XChangeProperty(d, r.requestor, property, atoms.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
        reply.xselection.property = property;
    } else if (r.target == atoms.targets) {
        const Atom offered[] = {atoms.targets, atoms.uriList};
        XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
        reply.xselection.property = property;
    }
    // The reply is sent for every target so the requestor never waits; property None tells it the
    // target was refused.
    XSendEvent(d, r.requestor, False, NoEventMask, &reply);
    XFlush(d);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: ulvo-drop PID X Y FILE...\n");
        return 2;
    }
    const long pid = std::strtol(argv[1], nullptr, 10);
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    std::string uris;
    for (int i = 4; i < argc; ++i) {
        uris += "file://" + percentEncoded(std::filesystem::absolute(argv[i]).lexically_normal().string()) + "\r\n";
    }
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "ulvo-drop: no X display\n");
        return 2;
    }
    const Atoms atoms(d);
    const Window root = DefaultRootWindow(d);
    Window target = 0;
    long area = 0;
    // The search starts from the root with area 0, so only a viewable window with a positive area
    // can be chosen.
    findWindow(d, root, pid, atoms.pid, &target, &area);
    if (target == 0) {
        std::fprintf(stderr, "ulvo-drop: process %ld shows no window\n", pid);
        return 1;
    }
    // An unmapped 1 x 1 window stands for the source in every message; owning XdndSelection with
    // it is what routes the target's requests for the files to this client as SelectionRequest
    // events.
    const Window source = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, atoms.selection, source, CurrentTime);
    int rootX = 0, rootY = 0;
    Window child = 0;
    // XDND positions are in root coordinates, while X and Y are inside the target: a window at
    // root (100, 50) with X 10 and Y 20 gives 110, 70.
    XTranslateCoordinates(d, target, root, x, y, &rootX, &rootY, &child);

    // Bit 0 of the second word stays clear, so the target takes the offered types from words 2 to
    // 4, here only text/uri-list.
    sendMessage(d, target, atoms.enter, {static_cast<long>(source), kXdndVersion << 24, static_cast<long>(atoms.uriList), 0, 0});
    // x goes in the high 16 bits and y in the low: (110 << 16) | 70; the last word asks for a
    // copy.
    sendMessage(d, target, atoms.position,
                {static_cast<long>(source), 0, (static_cast<long>(rootX) << 16) | rootY, CurrentTime,
                 static_cast<long>(atoms.copy)});
    bool dropped = false;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
    while (std::chrono::steady_clock::now() < deadline) {
        // With nothing queued, waits on the connection for at most 100 ms so the deadline is
        // checked again at least that often.
        if (XPending(d) == 0) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 100);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        // Requests are answered at any moment, also after the drop, since the target fetches the
        // files only then.
        if (e.type == SelectionRequest) {
            answerRequest(d, atoms, e.xselectionrequest, uris);
        } else if (e.type == ClientMessage && e.xclient.message_type == atoms.status && !dropped) {
            // Bit 0 of word 1 clear means the target will not accept; the source then leaves and
            // ends 1.
            if ((e.xclient.data.l[1] & 1) == 0) {
                sendMessage(d, target, atoms.leave, {static_cast<long>(source), 0, 0, 0, 0});
                std::fprintf(stderr, "ulvo-drop: the window refuses the files\n");
                return 1;
            }
            sendMessage(d, target, atoms.drop, {static_cast<long>(source), 0, CurrentTime, 0, 0});
            dropped = true;
        } else if (e.type == ClientMessage && e.xclient.message_type == atoms.finished) {
            const bool taken = (e.xclient.data.l[1] & 1) != 0;
            if (!taken) std::fprintf(stderr, "ulvo-drop: the window did not take the drop\n");
            XCloseDisplay(d);
            return taken ? 0 : 1;
        }
    }
    std::fprintf(stderr, "ulvo-drop: no answer from the window\n");
    return 1;
}
