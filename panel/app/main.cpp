// WLumora: the tray status panel of the wireless card and its access point.
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "panel/app/program.h"
#include "ui/command_line.h"

int main(int argc, char** argv) {
    ulvo::ui::answerCommandLine(
        argc, argv,
        {"WLumora",
         "shows the wireless card's link to its access point in the tray, with its panel and tools"});
    int code = 0;
    {
        QApplication application(argc, argv);
        code = wlumora::runProgram(application);
    }
    // The windows and the icons have gone. The process ends without waiting for library
    // work still under way (a refresh let go, the service library's logging workers): the
    // next start redoes it, and no library is unloaded under a call of its own.
    std::fflush(nullptr);
    std::_Exit(code);
}
