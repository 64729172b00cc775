// Brissa: registers the access point the wireless card should use, once, after the card
// software is installed.
#include <QApplication>

#include "firstrun/program.h"
#include "ui/qt_messages.h"
#include "ui/qt_text.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable(QStringLiteral("brissa"));
    ulvo::ui::Messages messages(strings);
    ulvo::ui::installQtResponder(messages);
    ulvo::ui::installSystemTexts(strings.language());
    return brissa::runProgram(strings, messages);
}
