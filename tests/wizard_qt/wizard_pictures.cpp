// Pictures of the wizards' shared pages for the README: each page as it stands against
// a lab of its own (a Windows 2000 machine in the language's locale), in English or in
// Japanese. One of the takers of scripts/pictures.sh, run under a display (xvfb-run):
//   wizard_pictures OUT_FOLDER en|ja [ACCESS_POINT]   (the script's access point is not used)
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QThread>

#include <cstdio>
#include <functional>

#include "tests/support/lab_machine.h"
#include "ui/qt_messages.h"
#include "ui/qt_text.h"
#include "wizard/core/qt_pages.h"

namespace {

using ulvo::wizard::WizardContext;

QString outFolder;

void save(QWidget* window, const QString& name) {
    window->show();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    const QString file = outFolder + "/" + name + ".png";
    if (!window->grab().save(file)) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    std::printf("%s\n", qPrintable(file));
}

void pictures(const char* program, const std::string& title, int locale, const QString& suffix) {
    ulvo::test::LabMachine lab({.windows = "2000", .locale = locale});
    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable(QStringLiteral("wizard"));
    ulvo::ui::Messages messages(strings);
    ulvo::ui::installQtResponder(messages);
    ulvo::ui::installSystemTexts(strings.language());  // as the wizards' start does
    ulvo::wizard::ApLibraries libraries({KAVREL_LIBRARY, PELLIN_LIBRARY, DORVEX_LIBRARY});
    WizardContext context(strings, messages, libraries, ulvo::wizard::machineStartFacts(title));
    const QString prefix = QString::fromLatin1(program);

    auto* id = new ulvo::wizard::IdPageWindow(context);
    id->load();
    save(id, prefix + "-id" + suffix);
    // The wait dialog while a scan for an access point that is not there runs.
    context.data.ApId = "123456";
    context.data.CurrentSetupPassword = "ravelk";
    context.data.CurrentOperation = ulvo::wizard::OperationKind::ScanById;
    {
        ulvo::wizard::WaitDialog wait(context, id);
        wait.show();
        for (int i = 0; i < 60; ++i) {  // a few ticks, so that the animation has a picture
            QApplication::processEvents();
            QThread::msleep(10);
        }
        save(&wait, prefix + "-wait" + suffix);
        while (!wait.operation().finished()) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
    }
    delete id;
    context.data.PcAddress = lab.address(200);
    auto* changeIp = new ulvo::wizard::ChangeIpWindow(context);
    changeIp->load();
    save(changeIp, prefix + "-changeip" + suffix);
    delete changeIp;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::string language = argc >= 3 ? argv[2] : "";
    if (argc < 3 || argc > 4 || (language != "en" && language != "ja")) {
        std::fprintf(stderr, "usage: wizard_pictures OUT_FOLDER en|ja [ACCESS_POINT]\n");
        return 2;
    }
    outFolder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outFolder);
    const bool japanese = language == "ja";
    const int locale = japanese ? 1041 : 1033;
    const QString suffix = japanese ? QStringLiteral("-ja") : QString();
    pictures("ostrel", ulvo::wizard::kCustomTitle, locale, suffix);
    pictures("quenby", ulvo::wizard::kBasicTitle, locale, suffix);
    return 0;
}
