// Pictures of Brissa's dialog for the README, as it stands after its start against a lab of
// its own (a Windows 2000 machine in the language's locale, a factory-fresh access point
// among the street's networks): brissa-pictures OUT_FOLDER en|ja [ACCESS_POINT] writes
// OUT_FOLDER/brissa[-ja].png and, with the network-name list dropped down,
// brissa-list[-ja].png. One of the takers of scripts/pictures.sh, run under a display
// (xvfb-run); the script's access point is not used.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "firstrun/brissa_dialog.h"
#include "tests/support/lab_machine.h"
#include "tools/screenshot/window_picture.h"
#include "ui/dialog_support.h"
#include "ui/drop_down_combo.h"
#include "ui/message_recorder.h"
#include "ui/qt_messages.h"

namespace {

// The list is a window of its own, which the dialog's own grab would leave out.
bool take(std::initializer_list<QWidget*> windows, const QString& file) {
    const bool saved = ulvo::pictures::takeWindows(windows, file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::string language = argc >= 3 ? argv[2] : "";
    if (argc < 3 || argc > 4 || (language != "en" && language != "ja")) {
        std::fprintf(stderr, "usage: brissa-pictures OUT_FOLDER en|ja [ACCESS_POINT]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const bool japanese = language == "ja";
    const QString suffix = japanese ? QStringLiteral("-ja") : QString();

    ulvo::test::LabMachine lab({.windows = "2000", .locale = japanese ? 1041 : 1033, .freshCard = true});
    // The access point to register still has its factory name (its ID) and key; two
    // neighbours' networks are in range too, and the card, which no one has set up yet,
    // links to the open one meanwhile.
    lab.ctl("world set ap.3.ssid Kitenet-5F ap.3.key 0x1f2e3d4c5b ap.2.ssid open-street ap.2.key", "");

    // The program's own start, its texts and boxes in the machine's language; a box shown
    // before the dialog would mean the picture is not of the dialog's usual start.
    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable(QStringLiteral("brissa"));
    ulvo::ui::Messages messages(strings);
    ulvo::ui::MessageRecorder recorder(messages);
    ulvo::ui::installSystemTexts(strings.language());
    brissa::BrissaDialog dialog(strings, messages);
    if (dialog.initialize() != brissa::Registration::Start::kShow || !recorder.shown.empty()) {
        std::fprintf(stderr, "brissa-pictures: the dialog did not start as on a fresh installation\n");
        return 1;
    }
    dialog.show();
    dialog.activateWindow();
    bool ok = take({&dialog}, out + "/brissa" + suffix + ".png");

    auto* networkName =
        dialog.findChild<ulvo::ui::DropDownComboBox*>(ulvo::ui::controlName(brissa::control::kNetworkName));
    networkName->setFocus();  // the help shows what the list is for
    networkName->showPopup();
    QWidget* list = networkName->view()->window();
    ok = networkName->count() > 1 && take({&dialog, list}, out + "/brissa-list" + suffix + ".png") && ok;
    networkName->hidePopup();
    return ok ? 0 : 1;
}
