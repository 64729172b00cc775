// The boxes a window program shows on a display: Return presses the default button asked
// for, through the widget that has the box's focus, where a key press lands.
#include "ui/qt_messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using ulvo::ui::Answer;
using ulvo::ui::Buttons;
using ulvo::ui::DefaultButton;

TEST(QtMessages, ReturnPressesTheDefaultButton) {
    const ulvo::ui::StringTable strings;
    ulvo::ui::Messages messages(strings);
    // Installs the responder that turns messages.show into a real modal QMessageBox, which the
    // timer below finds and answers.
    ulvo::ui::installQtResponder(messages);
    const struct {
        Buttons buttons;
        DefaultButton defaultButton;
        Answer answer;
    } cases[] = {
        {Buttons::kYesNo, DefaultButton::kFirst, Answer::kYes},
        {Buttons::kYesNo, DefaultButton::kSecond, Answer::kNo},
        {Buttons::kOkCancel, DefaultButton::kFirst, Answer::kOk},
        {Buttons::kOkCancel, DefaultButton::kSecond, Answer::kCancel},
        {Buttons::kOk, DefaultButton::kFirst, Answer::kOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        bool focused = false;
        // Polls every 10 ms; while show blocks, the ticks are handled by the modal box's own event
        // loop, and they do nothing until a visible box is active.
        QTimer presser;
        QObject::connect(&presser, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            focused = box->focusWidget() != nullptr;
            // The key goes to the focused widget, as a real press would; focused records whether
            // one existed, so the check after show fails if Return could only reach the box
            // itself.
            QTest::keyClick(focused ? box->focusWidget() : box, Qt::Key_Return);
        });
        presser.start(10);
        EXPECT_EQ(messages.show(1, 2, ulvo::ui::Icon::kInformation, c.buttons, {}, c.defaultButton), c.answer);
        EXPECT_TRUE(focused);
    }
}

}  // namespace
