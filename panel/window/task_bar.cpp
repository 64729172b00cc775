/*
 * Keeps the panel's own windows out of the task bar and the pager. An event filter installed on
 * the window catches each Show and reads the window's _NET_WM_STATE atoms over XCB. It adds the
 * two skip atoms where they are missing and writes the whole list back. The atoms are interned
 * once per process; without an X11 connection the filter does nothing.
 */
#include "panel/window/task_bar.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace wlumora {
namespace {

xcb_connection_t* x11() {
    // This is null when Qt is not running on X11, and each later step then does nothing.
    auto* app = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return app == nullptr ? nullptr : app->connection();
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    // A failed intern gives XCB_ATOM_NONE rather than a read through null. The reply is freed
    // either way, since free on null does nothing.
    const xcb_atom_t a = reply == nullptr ? XCB_ATOM_NONE : reply->atom;
    std::free(reply);
    return a;
}

struct Atoms {
    xcb_atom_t state, skipTaskBar, skipPager;
};
const Atoms& atoms(xcb_connection_t* c) {
    // These statics are interned on the first call only, with the connection given then; every
    // later call gets the same atoms.
    static const Atoms a{atom(c, "_NET_WM_STATE"), atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                         atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    return a;
}

std::vector<xcb_atom_t> states(xcb_connection_t* c, xcb_window_t window) {
    std::vector<xcb_atom_t> out;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atoms(c).state, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply != nullptr && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        out.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return out;
}

// The window's show event comes before Qt maps the window; Qt keeps the states it finds
// on the window when it adds its own, and the window manager reads them at the map.
class SkipTaskBar : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        xcb_connection_t* c = x11();
        auto* widget = static_cast<QWidget*>(watched);
        if (c == nullptr || !widget->isWindow()) return false;
        const auto window = static_cast<xcb_window_t>(widget->winId());
        std::vector<xcb_atom_t> now = states(c, window);
        for (xcb_atom_t a : {atoms(c).skipTaskBar, atoms(c).skipPager}) {
            // The states already set are kept and each skip atom is added only once, so showing
            // the window again does not grow the list.
            if (std::find(now.begin(), now.end(), a) == now.end()) now.push_back(a);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms(c).state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(now.size()), now.data());
        xcb_flush(c);
        return false;
    }
};

}  // namespace

void keepOffTaskBar(QWidget* window) { window->installEventFilter(new SkipTaskBar(window)); }

}  // namespace wlumora
