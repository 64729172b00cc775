// The takers' picture of windows as they lie on the screen (scripts/pictures.sh runs the
// takers under Xvfb): a window with a list that dropped down, or another window beside it,
// comes out as the user sees them together, which a window's own grab cannot give.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <initializer_list>

namespace ulvo::pictures {

// Lets the windows paint what came after they were shown (a timer's first tick, a list's
// items).
inline void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Shows the windows and saves the part of the screen that holds all of them.
inline bool takeWindows(std::initializer_list<QWidget*> windows, const QString& file) {
    QRect r;
    for (QWidget* window : windows) {
        window->show();
        window->raise();
        if (!QTest::qWaitForWindowExposed(window)) return false;
        r |= window->frameGeometry();
    }
    settle(400);
    const QPixmap shot = (*windows.begin())->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    return shot.save(file);
}

}  // namespace ulvo::pictures
