// WLumora: the tray status panel of the wireless card and its access point.
#include <QApplication>

#include "panel/app/program.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    return wlumora::runProgram(application);
}
