#include "panel/share/program_share.h"

namespace wlumora::share {

ProgramShare::ProgramShare(Panel& panel, const ulvo::ui::StringTable& strings, ulvo::ui::Messages& messages,
                           QWidget* owner, VendeloPlace place)
    : panel_(panel),
      dialogs_(strings, owner),
      parts_(panel.state(), [&panel] { panel.refreshStationList(); }, messages, dialogs_, std::move(place)),
      messages_(parts_.messageDescriptor(), QSocketNotifier::Read) {
    messages_.setEnabled(parts_.messageDescriptor() >= 0);
    QObject::connect(&messages_, &QSocketNotifier::activated, [this] {
        // After the panel's end the messages are only taken away, or they would wake the
        // event loop again and again until it ends.
        if (panel_.destroyed()) parts_.core().window().dispatch([](const p2p::WindowMessage&) {});
        else parts_.takeMessages();
    });
    panel_.setShareParts(&parts_);
}

ProgramShare::~ProgramShare() { panel_.setShareParts(nullptr); }

}  // namespace wlumora::share
