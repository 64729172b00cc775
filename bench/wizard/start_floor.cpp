// The floors of the wizards' start, each a program of its own as the wizards are: a bare
// window of the ID page's size ("bare"), or the same with one line of text ("text": Qt's
// font set-up, which any page with text pays). The window is named "floor".
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setObjectName(QStringLiteral("floor"));
    window.resize(434, 337);
    if (argc > 1 && std::strcmp(argv[1], "text") == 0) {
        (void)new QLabel(QStringLiteral("Enter Access Point ID and Setup Password"), &window);
    }
    window.show();
    return application.exec();
}
