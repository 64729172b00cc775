// Brissa's program entry, offscreen on a Japanese machine: the dialog in the program's own
// Japanese texts and its boxes with Qt's buttons in Japanese too.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "firstrun/program.h"
#include "firstrun/registration.h"
#include "tests/support/lab_test.h"
#include "tests/support/program_entry.h"
#include "ui/dialog_support.h"
#include "ui/qt_text.h"

namespace {

namespace control = brissa::control;
using ulvo::ui::Language;

// A lab test with nothing of its own added, so each run starts its own lab.
class BrissaEntryTest : public ulvo::test::LabTest {};

TEST_F(BrissaEntryTest, AJapaneseMachineGetsJapaneseTextsFromTheProgramAndFromQt) {
    // The library took a Windows 2000 machine at load (see CMakeLists.txt).
    startLab({.windows = "2000", .locale = 1041});
    QString dialogTitle, boxText;
    std::vector<std::string> buttons;
    // The callback watches the active modal window: on the first message box it records the text
    // and button labels and has Yes clicked; on the dialog it records the title and has Skip
    // clicked.
    const int code = ulvo::test::runEntry(brissa::programMain, "Brissa", [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (!buttons.empty()) return;
            boxText = box->text();
            for (QAbstractButton* button : box->buttons()) buttons.push_back(button->text().toStdString());
            ulvo::test::later(box, [box] { box->button(QMessageBox::Yes)->click(); });
        } else if (modal->objectName() == ulvo::ui::controlName(control::kDialog) && dialogTitle.isEmpty()) {
            dialogTitle = modal->windowTitle();
            auto* skip = modal->findChild<QPushButton*>(ulvo::ui::controlName(control::kSkip));
            // A failed assertion here returns only from the callback, not from the test.
            ASSERT_NE(skip, nullptr);
            ulvo::test::later(skip, [skip] { skip->click(); });
        }
    });
    EXPECT_EQ(code, 0);
    // The Japanese table is the reference for both the dialog's title and the skip question's
    // text.
    const ulvo::ui::StringTable table = ulvo::ui::loadStringTable(QStringLiteral("brissa"), Language::kJapanese);
    EXPECT_EQ(dialogTitle.toStdString(), table.text(brissa::text::kDialogTitle, Language::kJapanese));
    EXPECT_EQ(boxText.toStdString(), table.text(brissa::text::kSkipQuestion, Language::kJapanese));
    // Sorted so the check does not depend on the order in which the box lists its buttons.
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::string>{"いいえ(&N)", "はい(&Y)"}));
}

}  // namespace
