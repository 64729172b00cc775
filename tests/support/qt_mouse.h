// The mouse on the window programs' widgets as a user's hand moves it, for their tests.
#pragma once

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

}  // namespace ulvo::test
