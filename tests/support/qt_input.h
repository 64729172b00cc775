// The mouse and the focus on the window programs' widgets, for their tests.
#pragma once

#include <QGuiApplication>
#include <QPoint>
#include <QTest>
#include <QWidget>

namespace ulvo::test {

// A user's double click: its second press comes as the double click, and the button goes up
// again after it. QTest's double click on a widget leaves the button down, and every later
// mouse event of the process then comes with it held.
inline void doubleClick(QWidget* widget, QPoint at) {
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// Waits until the widget's window holds the focus; false when it does not come. (A tool
// window counts as active while its owner is: only the focus tells them apart.)
inline bool waitForFocus(QWidget* widget) {
    return QTest::qWaitFor([widget] { return QGuiApplication::focusWindow() == widget->windowHandle(); });
}

}  // namespace ulvo::test
