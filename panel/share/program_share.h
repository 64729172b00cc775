// The shared folder in the program: the feature given to the panel core, its dialogs over
// the panel's window, and its component's messages taken on the user-interface thread as
// soon as they wait, so that they arrive in order among the window's own events.
#pragma once

#include <QSocketNotifier>

#include "panel/core/panel.h"
#include "panel/share/vendelo_dialogs.h"
#include "panel/share/vendelo_parts.h"

namespace wlumora::share {

class ProgramShare {
public:
    // Gives panel the feature; owner is the window its dialogs belong to. The panel's
    // destroy() closes the feature; this object outlives it.
    ProgramShare(Panel& panel, const ulvo::ui::StringTable& strings, ulvo::ui::Messages& messages, QWidget* owner,
                 VendeloPlace place = machinePlace());
    ~ProgramShare();
    ProgramShare(const ProgramShare&) = delete;
    ProgramShare& operator=(const ProgramShare&) = delete;

    VendeloParts& parts() { return parts_; }

private:
    Panel& panel_;
    QtVendeloDialogs dialogs_;
    VendeloParts parts_;
    QSocketNotifier messages_;
};

}  // namespace wlumora::share
