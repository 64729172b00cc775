// Takes the pictures of WLumora's panel window (alone, and with the ISP list window beside
// it), Tool Box, profile dialog and about box for the README:
// wlumora-window-pictures OUT en|ja [ACCESS_POINT_ADDRESS]. Run under a display
// (scripts/pictures.sh runs it under Xvfb against the lab, whose access point the about box
// reads); each window is shown with a sample state and the screen taken where it lies.
#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "panel/isp/isp_list.h"
#include "panel/isp/isp_windows.h"
#include "panel/window/sample_panel.h"
#include "ui/qt_messages.h"
#include "tools/screenshot/window_picture.h"
#include "ui/qt_text.h"

namespace {

using namespace wlumora;

bool take(std::initializer_list<QWidget*> windows, const QString& file) {
    return ulvo::pictures::takeWindows(windows, file);
}
bool take(QWidget* window, const QString& file) { return take({window}, file); }

// The ISP button opens the ISP list window beside the panel, as the program's binding does.
class IspActions : public StillActions {
public:
    explicit IspActions(isp::IspWindows& windows) : windows_(windows) {}
    void openIspList(Point at) override { windows_.openWindow(at.x, at.y); }

private:
    isp::IspWindows& windows_;
};

// Three ISP entries in a data folder of the picture's own, so the user's list is never read.
bool sampleIspList() {
    char folder[] = "/tmp/wlumora-pictures-XXXXXX";
    if (mkdtemp(folder) == nullptr) return false;
    setenv("XDG_DATA_HOME", folder, 1);
    const isp::IspEntry entries[3] = {isp::entryOf({"Kitenet", "ann", "secret", "0355512345", ""}),
                                      isp::entryOf({"Kaiyo", "ann.k", "pass", "0120444555", "0120444556"}),
                                      isp::entryOf({"Mirai", "mirai01", "", "0666777888", ""})};
    const std::optional<std::string> bytes = isp::encodeIspFile(entries, 3);
    return bytes && isp::writeIspFile(isp::defaultListFolder(), *bytes) == ulvo::plat::WholeWrite::kWritten;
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
    ulvo::ui::installSystemTexts(strings.language());
    ulvo::ui::Messages messages(strings);
    PanelState state;
    sampleState(state, japanese);
    bool ok = sampleIspList();
    const std::filesystem::path dataFolder = std::getenv("XDG_DATA_HOME");
    isp::IspWindows ispWindows(state, strings, messages, {});
    IspActions actions(ispWindows);
    PanelWindow panel(state, actions, messages);
    ispWindows.setOwner(&panel);

    panel.layout(LayoutMode::kShow);
    state.panelShown = true;
    ok = take(&panel, file("panel-small")) && ok;
    panel.press(hot::kIspList);
    ok = ispWindows.listWindow() != nullptr && take({&panel, ispWindows.listWindow()}, file("panel-isplist")) && ok;
    ispWindows.hideWindow();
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
    std::error_code ignored;
    std::filesystem::remove_all(dataFolder, ignored);
    return ok ? 0 : 1;
}
