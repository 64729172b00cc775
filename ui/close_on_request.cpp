// Lets a script run a window program to its end without anyone at the screen: with
// ULVO_CLOSE_AFTER_MS set, every window the program shows is closed that long after, and
// every message box is answered with its affirmative button (so that a "really close?"
// question lets the program end). The demo's roads run this way in CI.
//
// Each program that links ulvo_ui links this file's object in itself (ui/CMakeLists.txt
// adds it to its consumers' sources), so no program has to remember a call.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <memory>

namespace {

// The window to answer next: the topmost modal one, or else any shown top-level window.
QWidget* nextWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) return widget;
    }
    return nullptr;
}

void answer(QWidget* window) {
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        for (QAbstractButton* button : box->buttons()) {
            const QMessageBox::ButtonRole role = box->buttonRole(button);
            if (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) {
                button->click();
                return;
            }
        }
    }
    window->close();
}

void startClosingOnRequest() {
    const char* value = std::getenv("ULVO_CLOSE_AFTER_MS");
    if (value == nullptr || std::atoi(value) <= 0) return;
    auto* timer = new QTimer(QCoreApplication::instance());
    // Once the program has shown something and then nothing for a few ticks, it is left
    // running in the background only (a tray program): it is asked to quit.
    auto idleTicks = std::make_shared<int>(-1);
    QObject::connect(timer, &QTimer::timeout, [idleTicks] {
        if (QWidget* window = nextWindow()) {
            *idleTicks = 0;
            // Queued: answering may open a nested event loop (the box that asks), and a
            // timer does not fire again while its own handler runs.
            QMetaObject::invokeMethod(window, [window] { answer(window); }, Qt::QueuedConnection);
        } else if (*idleTicks >= 0 && ++*idleTicks >= 3) {
            QCoreApplication::quit();
        }
    });
    timer->start(std::atoi(value));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startClosingOnRequest)
