// A window program's dialog offscreen against the lab: the program's string table, its
// boxes answered and recorded without a display, and its controls found by number. The
// dialog class is built over the table and the boxes, as the programs build it.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/lab_test.h"
#include "ui/dialog_support.h"
#include "ui/message_recorder.h"
#include "ui/messages.h"
#include "ui/qt_text.h"
#include "ui/string_table.h"

namespace ulvo::test {

template <typename Dialog>
class DialogTest : public LabTest {
protected:
    // The dialog over the table of program (resources/<program>), not yet started.
    Dialog& makeDialog(const QString& program) {
        strings_ = std::make_unique<ui::StringTable>(ui::loadStringTable(program));
        messages_ = std::make_unique<ui::Messages>(*strings_);
        recorder_ = std::make_unique<ui::MessageRecorder>(*messages_);
        dialog_ = std::make_unique<Dialog>(*strings_, *messages_);
        return *dialog_;
    }

    // The dialog goes before the boxes and the table it uses, and all of them before the lab.
    void TearDown() override {
        dialog_.reset();
        recorder_.reset();
        messages_.reset();
        strings_.reset();
        LabTest::TearDown();
    }

    template <typename Widget>
    Widget* control(int id) const {
        auto* widget = dialog_->template findChild<Widget*>(ui::controlName(id));
        EXPECT_NE(widget, nullptr) << "control " << id;
        return widget;
    }

    // The text numbers of the boxes shown so far, in order.
    std::vector<int> shown() const { return recorder_->textNumbers(); }
    std::string text(int number) const { return strings_->text(number); }

    std::unique_ptr<ui::StringTable> strings_;
    std::unique_ptr<ui::Messages> messages_;
    std::unique_ptr<ui::MessageRecorder> recorder_;
    std::unique_ptr<Dialog> dialog_;
};

}  // namespace ulvo::test
