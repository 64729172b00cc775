// Takes the pictures of the shared folder's windows for the documentation:
// wlumora-share-pictures OUT [ja] writes OUT/wlumora-share-setup[-ja].png,
// OUT/wlumora-share-confirm[-ja].png, OUT/wlumora-share-folders[-ja].png and
// OUT/wlumora-share-panel[-ja].png (the panel's station map while a file goes to a peer).
// The settings come from a folder of their own, so the machine's are never touched.
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "panel/share/vendelo_dialogs.h"
#include "panel/window/panel_window.h"
#include "panel/window/sample_panel.h"
#include "ui/qt_messages.h"
#include "ui/qt_text.h"

using namespace wlumora::share;

namespace {

// Sharing on; OFFICE-PC and LAB-PC run the panel and a file is on its way to OFFICE-PC;
// PRINTER runs none.
void sharingPanel(wlumora::PanelState& s, bool japanese) {
    s.japaneseUi = japanese;
    s.portStatus = 4;
    s.wirelessState = wlumora::WirelessState::kGood;
    s.networkLabel = "Office";
    s.ownName = "ULVOPC";
    const char* names[] = {"ULVOPC", "LAB-PC", "OFFICE-PC", "PRINTER"};
    s.stationCount = 4;
    for (int i = 0; i < s.stationCount; ++i) s.stationNames[i] = names[i];
    s.sharingEnabled = true;
    s.peerPath[1] = "\\{lab}\\Applications\\WLumora2.exe\\2";
    s.peerPath[2] = "\\{office}\\Applications\\WLumora2.exe\\1";
    s.sendInProgress = true;
    s.sendTarget = 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: wlumora-share-pictures OUT [ja]\n");
        return 2;
    }
    const bool japanese = argc > 2 && std::string(argv[2]) == "ja";
    char folder[] = "/tmp/sharepicXXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    const VendeloPlace place{folder, "/home/ann"};
    std::ofstream(place.settingsFile()) << "/home/ann\n110";

    QApplication app(argc, argv);
    const auto language = japanese ? ulvo::ui::Language::kJapanese : ulvo::ui::Language::kEnglish;
    ulvo::ui::installSystemTexts(language);
    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable(QStringLiteral("wlumora"), language);

    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString suffix = japanese ? QStringLiteral("-ja.png") : QStringLiteral(".png");
    int failures = 0;
    const auto take = [&](QDialog& dialog, const QString& name) {
        dialog.show();
        QTimer::singleShot(200, [&] {
            failures += !dialog.grab().save(out + "/wlumora-share-" + name + suffix);
            dialog.reject();
        });
        dialog.exec();
    };
    QTimer::singleShot(0, [&] {
        VendeloSetupForm form(place);
        VendeloSetupDialog setup(form, strings);
        take(setup, QStringLiteral("setup"));
        SendConfirmation confirmation{"OFFICE-PC", "/home/ann/Documents",
                                      "minutes-2026-12.txt\r\nbudget.ods\r\nsite-photo.jpg\r\n"};
        SendConfirmDialog confirm(confirmation, strings);
        take(confirm, QStringLiteral("confirm"));
        FileListNoticeDialog notice(wlumora::share::text::kFoldersNotSent, "/home/ann/Documents/holiday\r\n", strings);
        take(notice, QStringLiteral("folders"));
        wlumora::PanelState state;
        sharingPanel(state, japanese);
        wlumora::StillActions actions;
        ulvo::ui::Messages messages(strings);
        wlumora::PanelWindow panel(state, actions, messages);
        failures += !panel.render().save(out + "/wlumora-share-panel" + suffix);
        app.quit();
    });
    app.exec();
    std::filesystem::remove_all(folder);
    return failures == 0 ? 0 : 1;
}
