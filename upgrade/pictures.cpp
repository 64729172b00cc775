// Takes a picture of each of Fennick's windows, as the program shows them, for the README:
//   fennick-pictures FOLDER [ja]
// writes FOLDER/fennick-<window>[-ja].png. Run it under a display with the suite's fonts
// (scripts/pictures.sh runs it under Xvfb).
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

#include "ui/dialog_support.h"
#include "ui/qt_messages.h"
#include "ui/qt_text.h"
#include "upgrade/fennick_dialog.h"

namespace {

QString folder, suffix;

bool save(QWidget* window, const char* name) {
    window->show();
    window->activateWindow();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    const QString file = QStringLiteral("%1/fennick-%2%3.png").arg(folder, QString::fromLatin1(name), suffix);
    const bool saved = window->grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    window->hide();
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [ja]\n", argv[0]);
        return 2;
    }
    folder = QString::fromLocal8Bit(argv[1]);
    const bool japanese = argc > 2 && QByteArray(argv[2]) == "ja";
    suffix = japanese ? QStringLiteral("-ja") : QString();
    const auto language = japanese ? ulvo::ui::Language::kJapanese : ulvo::ui::Language::kEnglish;
    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable(QStringLiteral("fennick"), language);
    ulvo::ui::installSystemTexts(language);
    ulvo::ui::Messages messages(strings);

    bool ok = true;
    fennick::FennickDialog dialog(strings, messages);
    dialog.findChild<QLineEdit*>(ulvo::ui::controlName(fennick::control::kId))->setText(QStringLiteral("3a0b07"));
    dialog.findChild<QLineEdit*>(ulvo::ui::controlName(fennick::control::kPassword))->setText(QStringLiteral("ravelk"));
    ok &= save(&dialog, "main");

    // The dialog while the firmware is written: the bar moves, the rest waits.
    dialog.findChild<QProgressBar*>(ulvo::ui::controlName(fennick::control::kProgress))->setValue(640);
    for (int id : {fennick::control::kId, fennick::control::kPassword}) {
        dialog.findChild<QWidget*>(ulvo::ui::controlName(id))->setEnabled(false);
    }
    for (int id : {fennick::control::kUpgrade, fennick::control::kCancel, fennick::control::kHelp}) {
        dialog.findChild<QWidget*>(ulvo::ui::controlName(id))->setEnabled(false);
    }
    ok &= save(&dialog, "upgrading");

    fennick::AddressDialog address(strings, messages);
    ok &= save(&address, "address");
    ok &= save(dialog.aboutBox().get(), "about");

    // The version question, as the flow asks it.
    std::string question = strings.text(fennick::text::kImageNewer);
    for (const char* version : {"3.80", "3.83"}) question.replace(question.find("%s"), 2, version);
    QMessageBox box(QMessageBox::Information, ulvo::ui::qtext(strings, fennick::text::kMessageTitle),
                    QString::fromStdString(question), QMessageBox::Yes | QMessageBox::No);
    ok &= save(&box, "question");
    return ok ? 0 : 1;
}
