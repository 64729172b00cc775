// Fennick's program entry, offscreen on a Japanese machine: a later start of the real
// program brings the minimized dialog back and activates it, and the boxes carry Qt's
// buttons in Japanese.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/lab_test.h"
#include "tests/support/program_entry.h"
#include "ui/dialog_support.h"
#include "upgrade/fennick_dialog.h"
#include "upgrade/program.h"

// A later start's request is read on the window's thread, which waits for its byte.
extern "C" const char* const ulvoWaitsStillFound = "single instance request";

namespace {

namespace control = fennick::control;

class FennickEntryTest : public ulvo::test::LabTest {};

TEST_F(FennickEntryTest, ALaterStartBringsTheDialogBackAndTheBoxesSpeakJapanese) {
    // The library took a Windows 2000 machine at load (see CMakeLists.txt).
    startLab({.windows = "2000", .locale = 1041});
    enum class Step { kOpening, kMinimizing, kStartedAgain, kCancelling, kDone } step = Step::kOpening;
    pid_t second = -1;
    int secondStatus = -1, ticksAfter = 0;
    bool activeWhileMinimized = true, minimizedAfter = true, activeAfter = false;
    std::vector<std::string> buttons;
    std::unique_ptr<QWidget> other;
    const int code = ulvo::test::runEntry(fennick::programMain, "Fennick", [&] {
        QWidget* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == ulvo::ui::controlName(control::kDialog)) dialog = w;
        }
        switch (step) {
        case Step::kOpening:
            if (dialog == nullptr || !dialog->isVisible() || !dialog->isActiveWindow()) return;
            ulvo::test::later(dialog, [dialog] { dialog->showMinimized(); });
            step = Step::kMinimizing;
            return;
        case Step::kMinimizing:
            if (!dialog->isMinimized()) return;
            if (!other) {
                // Another window takes the keys meanwhile.
                other = std::make_unique<QWidget>();
                other->show();
                other->activateWindow();
                return;
            }
            if (!other->isActiveWindow()) return;
            activeWhileMinimized = dialog->isActiveWindow();
            second = ulvo::test::spawnChild({FENNICK_PROGRAM});
            step = Step::kStartedAgain;
            return;
        case Step::kStartedAgain: {
            int status = 0;
            if (secondStatus == -1 && second > 0 && waitpid(second, &status, WNOHANG) == second) secondStatus = status;
            if (secondStatus == -1) return;
            // The window system takes an activation a moment later; a second is plenty.
            if ((dialog->isMinimized() || !dialog->isActiveWindow()) && ++ticksAfter < 50) return;
            minimizedAfter = dialog->isMinimized();
            activeAfter = dialog->isActiveWindow();
            other.reset();
            auto* cancel = dialog->findChild<QPushButton*>(ulvo::ui::controlName(control::kCancel));
            ASSERT_NE(cancel, nullptr);
            ulvo::test::later(cancel, [cancel] { cancel->click(); });
            step = Step::kCancelling;
            return;
        }
        case Step::kCancelling:
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                for (QAbstractButton* button : box->buttons()) buttons.push_back(button->text().toStdString());
                ulvo::test::later(box, [box] { box->button(QMessageBox::Yes)->click(); });
                step = Step::kDone;
            }
            return;
        case Step::kDone:
            return;
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0) << "the later start ends at once";
    EXPECT_FALSE(activeWhileMinimized);
    EXPECT_FALSE(minimizedAfter);
    EXPECT_TRUE(activeAfter);
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::string>{"いいえ(&N)", "はい(&Y)"}));
}

}  // namespace
