// Takes the pictures of WLumora's panel window, Tool Box, profile dialog and about box for
// the README: wlumora-window-pictures OUT en|ja [ACCESS_POINT_ADDRESS]. Run under a display
// (scripts/pictures.sh runs it under Xvfb against the lab, whose access point the about box
// reads); each window is shown with a sample state and the screen taken where it lies.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <ctime>

#include "panel/window/panel_window.h"
#include "platform/clock.h"
#include "ui/profile_fields.h"
#include "ui/qt_text.h"

namespace {

using namespace wlumora;

class StillActions : public PanelActions {
public:
    void connectModem() override {}
    void disconnectModem() override {}
    void openHelp(const std::string&) override {}
    void openNetworkConnections() override {}
    int osIndex() const override { return 4; }
    void refreshOwnAddress() override {}
    void startCollapseTimer() override {}
    void stopCollapseTimer() override {}
    void stopPolling() override {}
    void refreshAndRestart() override {}
};

void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool take(QWidget* window, const QString& file) {
    window->show();
    window->raise();
    if (!QTest::qWaitForWindowExposed(window)) return false;
    settle(400);
    const QRect r = window->frameGeometry();
    const QPixmap shot = window->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    return shot.save(file);
}

AccessPointProfile profile(const char* nickname, const char* ssid, const char* key) {
    AccessPointProfile p{};
    ulvo::ui::copyField(p.configName, nickname);
    ulvo::ui::copyField(p.desiredSsid, ssid);
    ulvo::ui::copyField(p.keyText, key);
    p.ownChannel = 3;
    return p;
}

void sampleState(PanelState& s, bool japanese) {
    s.japaneseUi = japanese;
    s.portStatus = 4;
    s.wirelessState = WirelessState::kGood;
    s.encryptionState = 1;
    s.txRate = 110;
    s.currentChannel = 11;
    s.networkLabel = "Office";
    s.apAddressText = "192.168.10.1";
    s.ownAddressText = "192.168.10.100";
    s.ownName = "ULVOPC";
    const char* names[] = {"ULVOPC", "ACCOUNTS", "DESK-02", "LAPTOP-7", "MEETING", "PRINT-SRV", "RECEPTION"};
    s.stationCount = 7;
    for (int i = 0; i < 7; ++i) s.stationNames[i] = names[i];
    s.modemPresent = true;
    s.dialState = DialState::kConnected;
    s.modemBusy = true;
    s.dialledNumberText = "0355501234";
    s.connectSpeed = 52000;
    s.connectTime = static_cast<time_t>(ulvo::plat::clockSeconds()) - (2 * 3600 + 14 * 60 + 9);
    s.trafficIn = 1843211;
    s.trafficOut = 306744;
    s.peerAddressText = "203.0.113.45";
    s.connectedIspName = "Kitenet";
    s.currentIsp = 0;
    s.currentProfile = 1;
    s.profiles[0] = profile("Office", "office-net", "0x3a7f09c2b4");
    s.profiles[1] = profile("Home", "home-net", "h0me5");
    s.profiles[3] = profile("Cafe Rosso", "rosso-free", "");
    s.profiles[4] = profile("Warehouse East", "wh-east", "w4reh");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: wlumora-window-pictures OUT en|ja [ACCESS_POINT_ADDRESS]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const bool japanese = QString::fromLatin1(argv[2]) == QLatin1String("ja");
    const std::string apAddress = argc > 3 ? argv[3] : "";
    const QString suffix = japanese ? QStringLiteral("-ja") : QString();
    QDir().mkpath(out);
    auto file = [&](const char* name) { return QStringLiteral("%1/wlumora-%2%3.png").arg(out, name, suffix); };

    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable(
        "wlumora", japanese ? ulvo::ui::Language::kJapanese : ulvo::ui::Language::kEnglish);
    ulvo::ui::Messages messages(strings);
    PanelState state;
    sampleState(state, japanese);
    StillActions actions;
    PanelWindow panel(state, actions, messages);
    bool ok = true;

    panel.layout(LayoutMode::kShow);
    state.panelShown = true;
    ok = take(&panel, file("panel-small")) && ok;
    state.collapsed = false;
    panel.layout(LayoutMode::kRelayout);
    ok = take(&panel, file("panel-large")) && ok;

    ToolFrame toolBox(panel, messages, true, {});
    toolBox.move(panel.x() + kPanelWidth + 1, panel.y());
    toolBox.box().mouseDown({60, 62});
    toolBox.box().mouseUp({60, 62});  // the second slot selected
    ok = take(&toolBox, file("toolbox")) && ok;
    toolBox.hide();

    ProfileDialog dialog(panel, messages, requestForSlot(state.profiles, 0));
    ok = take(&dialog, file("profile")) && ok;
    dialog.hide();

    AboutBox about(strings, apAddress);
    ok = take(&about, file("about")) && ok;
    return ok ? 0 : 1;
}
