// The panel window paints the feature's stations: peers in white while sharing, the peer a
// file goes to or comes from in yellow, every other station in light blue; this computer
// in white while sharing.
#include <QImage>

#include <optional>

#include <gtest/gtest.h>

#include "panel/window/geometry.h"
#include "panel/window/images.h"
#include "panel/window/panel_window.h"
#include "panel/window/sample_panel.h"
#include "ui/qt_text.h"

namespace wlumora {
namespace {

int pixelsOf(const QImage& paint, const Rect& r, const QColor& colour) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) n += paint.pixel(x, y) == colour.rgb();
    }
    return n;
}

// The colour of the name in label k: the one of the three label colours that paint shows
// there more often than blank, the same state painted without names (the label's dot has
// colours of its own); none when no colour or more than one gains.
std::optional<QRgb> nameColour(const QImage& paint, const QImage& blank, int k) {
    std::optional<QRgb> found;
    for (const QColor& colour : {kTextColour, kHighlightColour, kDetailColour}) {
        const Rect& r = kStationLabelRects[k];
        if (pixelsOf(paint, r, colour) <= pixelsOf(blank, r, colour)) continue;
        if (found) return std::nullopt;
        found = colour.rgb();
    }
    return found;
}

TEST(SharePaint, StationsShowTheirPartInTheFeature) {
    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable(QStringLiteral("wlumora"), ulvo::ui::Language::kEnglish);
    ulvo::ui::Messages messages(strings);
    StillActions actions;
    struct Case {
        const char* name;
        bool sharing, peer, sending, receiving;
        QColor own, station;
    };
    const Case cases[] = {
        {"sharing off", false, false, false, false, kTextColour, kTextColour},
        {"a peer while off", false, true, false, false, kTextColour, kTextColour},
        {"no peer while on", true, false, false, false, kDetailColour, kTextColour},
        {"a peer", true, true, false, false, kDetailColour, kDetailColour},
        {"the peer a file goes to", true, true, true, false, kDetailColour, kHighlightColour},
        {"the peer a file comes from", true, true, false, true, kDetailColour, kHighlightColour},
        {"marked, but no peer", true, false, true, true, kDetailColour, kTextColour},
    };
    for (const Case& c : cases) {
        PanelState s;
        s.portStatus = 4;
        s.wirelessState = WirelessState::kGood;
        s.ownName = "ULVOPC";
        s.stationCount = 2;
        s.stationNames[0] = "ULVOPC";
        s.stationNames[1] = "OFFICE";
        s.sharingEnabled = c.sharing;
        if (c.peer) s.peerPath[1] = "\\node\\Applications\\WLumora2.exe\\1";
        s.sendInProgress = c.sending;
        s.sendTarget = c.sending ? 1 : -1;
        s.receivingFrom[1] = c.receiving ? 1 : 0;
        PanelWindow window(s, actions, messages);
        const QImage paint = window.render();
        s.stationNames[0] = s.stationNames[1] = "";
        const QImage blank = window.render();
        EXPECT_EQ(nameColour(paint, blank, 0), c.own.rgb()) << c.name;
        EXPECT_EQ(nameColour(paint, blank, 1), c.station.rgb()) << c.name;
    }
}

}  // namespace
}  // namespace wlumora
