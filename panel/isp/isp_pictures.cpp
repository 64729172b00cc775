// Takes the pictures of the ISP list window and the ISP dialog for the documentation:
// wlumora-isp-pictures OUT [ja] writes OUT/wlumora-isplist[-ja].png and
// OUT/wlumora-ispdialog[-ja].png. The list comes from a data folder of its own, so the user's
// own list is never touched.
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "panel/isp/isp_dialog_view.h"
#include "panel/isp/isp_windows.h"
#include "ui/messages.h"
#include "ui/qt_messages.h"
#include "ui/qt_text.h"

using namespace wlumora::isp;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: wlumora-isp-pictures OUT [ja]\n");
        return 2;
    }
    const bool japanese = argc > 2 && std::string(argv[2]) == "ja";
    // The sample list goes into a fresh temporary folder made from this template.
    char folder[] = "/tmp/ispicXXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    // XDG_DATA_HOME is set before the application is created and before defaultListFolder() is
    // asked.
    setenv("XDG_DATA_HOME", folder, 1);

    QApplication app(argc, argv);
    const auto language = japanese ? ulvo::ui::Language::kJapanese : ulvo::ui::Language::kEnglish;
    ulvo::ui::installSystemTexts(language);
    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable(QStringLiteral("wlumora"), language);
    ulvo::ui::Messages messages(strings);

    // Three sample entries: the second has two phone numbers and the third no password.
    IspEntry entries[3] = {entryOf({"Ulvonet", "ann", "secret", "0355512345", ""}),
                           entryOf({"Kaiyo", "ann.k", "pass", "0120444555", "0120444556"}),
                           entryOf({"Mirai", "mirai01", "", "0666777888", ""})};
    // Any result other than kWritten stops the program with exit code 1.
    if (writeIspFile(defaultListFolder(), encodeIspFile(entries, 3).value_or("")) != ulvo::plat::WholeWrite::kWritten) return 1;

    wlumora::PanelState panel;
    panel.japaneseUi = japanese;
    panel.modemPresent = true;
    // With a modem and current ISP 0, the first row is drawn as in use.
    panel.currentIsp = 0;
    IspWindows windows(panel, strings, messages, {});
    IspListWindow* list = windows.openListWindow(40, 40);
    // Region 8 selects position 1, and the pointer is placed 2 pixels inside Add so that Add is
    // drawn lit.
    list->list().selectedRegion = kRegionFirstRow + 1;
    list->list().mouseMove(regions()[kRegionAdd].left + 2, regions()[kRegionAdd].top + 2);

    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString suffix = japanese ? QStringLiteral("-ja.png") : QStringLiteral(".png");
    int failures = 0;
    // The 200 ms wait gives the window time to show before it is grabbed; each failed save adds
    // one to failures.
    QTimer::singleShot(200, [&] {
        failures += !list->grab().save(out + "/wlumora-isplist" + suffix);
        list->list().setSelectedRegion(kRegionFirstRow + 1);
        // An edit dialog for position 1 is opened, shown, grabbed after another 200 ms and then
        // cancelled, after which the application quits.
        IspDialog dialog(list->list(), false, 1, textsOf(list->list().list.entries[1]));
        IspDialogView view(dialog, strings, list);
        view.show();
        QTimer::singleShot(200, [&] {
            failures += !view.grab().save(out + "/wlumora-ispdialog" + suffix);
            view.done(kResultCancel);
        });
        view.exec();
        app.quit();
    });
    app.exec();
    // The temporary folder is removed, and the exit code is 0 only when both pictures were saved.
    std::filesystem::remove_all(folder);
    return failures == 0 ? 0 : 1;
}
