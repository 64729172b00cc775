// The panel's own windows (the panel, its Tool Box, the ISP list, the about box) are tool
// windows: the desktop's task bar and pager leave them out, as they open from the tray.
#pragma once

class QWidget;

namespace wlumora {

// From now on, each time the window shows, it asks the window manager to leave it out of
// the task bar and the pager (_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER). Off X
// it does nothing.
void keepOffTaskBar(QWidget* window);

}  // namespace wlumora
