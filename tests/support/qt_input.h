// The mouse and the focus on the window programs' widgets, for their tests.
#pragma once

#include <QGuiApplication>
#include <QPoint>
#include <QTest>
#include <QWidget>

namespace ulvo::test {

// A user's double click: a click, then a second press that comes as the double click, and
// the button up again. (QTest's double click on a widget sends that second press alone and
// leaves the button down for every later mouse event of the process.)
inline void doubleClick(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// Waits until the widget's window holds the focus; false when it does not come. (A tool
// window counts as active while its owner is: only the focus tells them apart.)
inline bool waitForFocus(QWidget* widget) {
    return QTest::qWaitFor([widget] { return QGuiApplication::focusWindow() == widget->windowHandle(); });
}

}  // namespace ulvo::test
