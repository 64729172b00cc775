// The parameter page's boxes with their behaviours bound, twice: on text boxes without a
// display (ModelBench) and on real QLineEdits in an offscreen window (QtBench), so each
// behaviour is checked as written and as the Qt binding delivers it.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "ui/text_box.h"
#include "wizard/custom/field_rules.h"
#include "wizard/custom/mode_rules.h"
#include "wizard/custom/model_text_box.h"
#include "wizard/custom/parameter_fields.h"
#include "wizard/custom/qt_field_binding.h"
#include "tests/wizard_custom/model_boxes.h"

namespace ostrel_test {

// Holds the state both benches share and the actions a test may take, so each test body is written
// once against this interface. Members are built in declaration order, and fields and mode are
// built from page (mode also from keyEdited), so page and keyEdited must stay declared above them.
class FieldBench {
public:
    virtual ~FieldBench() = default;

    ostrel::FieldPage page;
    ostrel::ParameterFields fields{page};
    bool keyEdited = false;
    ostrel::ModeFields mode{page, keyEdited};
    std::vector<std::pair<int, int>> informed;  // text and title of the information boxes
    // Counts the page's beep calls. The tests compare it with the number of refused inputs, e.g. 3
    // after two refused characters and one refused paste.
    int beeps = 0;
    std::vector<int> errors;  // the input error kinds shown
    // Starts true and then follows the last setForwardEnabled call, so it reads true until a bound
    // box turns the forward buttons off.
    bool forward = true;

    // Each accessor returns the bench's own box type behind TextBox. ModelBench's model() and
    // QtBench's edit() cast back to that type, so a box from one bench must not be passed to the
    // other.
    virtual ostrel::TextBox& octet(int index) = 0;
    virtual ostrel::TextBox& text2(int index) = 0;
    virtual ostrel::TextBox& text3(int index) = 0;
    virtual ostrel::TextBox& text4() = 0;
    virtual ostrel::TextBox& text5(int index) = 0;

    // What the user does: tab into a box, type into the focused box, press a key without
    // a character, paste, put the caret somewhere, move the focus to a button.
    virtual void focus(ostrel::TextBox& box) = 0;
    // Acts on whichever box holds the focus, so a test focuses a box first.
    virtual void type(const std::string& text) = 0;
    virtual void key(int virtualKey) = 0;  // Delete, the arrows, the keypad's point
    virtual void backspace() = 0;
    virtual void paste(ostrel::TextBox& box, const std::string& text) = 0;
    virtual void placeCaret(ostrel::TextBox& box, int position) = 0;
    // Takes the focus off the boxes; leaving a box is what starts its range check.
    virtual void leave() = 0;
    virtual bool hasFocus(ostrel::TextBox& box) = 0;
    virtual void setEnabled(ostrel::TextBox& box, bool enabled) = 0;
    virtual bool masked(ostrel::TextBox& box) = 0;
    virtual bool locked(ostrel::TextBox& box) = 0;

protected:
    // Routes the page's four callbacks into the recorders above. Both constructors call it first,
    // before any box is bound.
    void wire() {
        page.beep = [this] { ++beeps; };
        page.showInputError = [this](int kind) { errors.push_back(kind); };
        page.setForwardEnabled = [this](bool enabled) { forward = enabled; };
        page.inform = [this](int text, int title) { informed.emplace_back(text, title); };
    }
};

class ModelBench : public FieldBench {
public:
    // The parameter boxes come from addModelBoxes and the mode boxes from add. Each set of groups
    // is bound only after its boxes are created.
    ModelBench() {
        wire();
        addModelBoxes(focus_, fields, boxes_);
        fields.bind();
        add(mode.key, 0, ostrel::mode_box::kKeyBoxLimit);
        add(mode.system, 0, ostrel::mode_box::kAdministratorLimit);
        add(mode.system, 1, ostrel::mode_box::kLocationLimit);
        add(mode.password, 0, ostrel::mode_box::kPasswordLimit);
        add(mode.networkName, 0, ostrel::mode_box::kNetworkNameLimit);
        mode.bind();
    }

    ostrel::TextBox& octet(int index) override { return fields.text1.box(index); }
    ostrel::TextBox& text2(int index) override { return fields.text2.box(index); }
    ostrel::TextBox& text3(int index) override { return fields.text3.box(index); }
    ostrel::TextBox& text4() override { return fields.text4.box(0); }
    ostrel::TextBox& text5(int index) override { return fields.text5.box(index); }

    void focus(ostrel::TextBox& box) override { box.focus(); }
    void type(const std::string& text) override { focused().type(text); }
    void key(int virtualKey) override { focused().pressKey(virtualKey); }
    void backspace() override { focused().backspace(); }
    void paste(ostrel::TextBox& box, const std::string& text) override { model(box).paste(text); }
    void placeCaret(ostrel::TextBox& box, int position) override { model(box).placeCaret(position); }
    void leave() override { focus_.leave(); }
    bool hasFocus(ostrel::TextBox& box) override { return model(box).hasFocus(); }
    void setEnabled(ostrel::TextBox& box, bool enabled) override { model(box).setEnabled(enabled); }
    bool masked(ostrel::TextBox& box) override { return model(box).masked(); }
    bool locked(ostrel::TextBox& box) override { return model(box).locked(); }

private:
    // Creates a box for slot index of group, with limit as its length limit. boxes_ owns it for
    // the bench's life.
    void add(ostrel::FieldGroup& group, int index, int limit) {
        boxes_.push_back(std::make_unique<ostrel::ModelTextBox>(focus_, group, index, limit));
    }
    // The static_cast holds because every box this bench creates is a ModelTextBox.
    static ostrel::ModelTextBox& model(ostrel::TextBox& box) { return static_cast<ostrel::ModelTextBox&>(box); }
    // The box ModelFocus reports as focused. type, key and backspace act on it, so they need a
    // focused box.
    ostrel::ModelTextBox& focused() { return *focus_.focused(); }

    // One focus tracker for all the boxes of this bench; leave() asks it to drop the focus.
    ostrel::ModelFocus focus_;
    std::vector<std::unique_ptr<ostrel::ModelTextBox>> boxes_;
};

class QtBench : public FieldBench {
public:
    // Builds one window with a line edit per box in page order: octets, pool size and lease, six
    // dial-up boxes, the client id box, five PPPoE boxes, then the mode boxes, with a NEXT button
    // last. The window is shown and waited on until active so that focus and key events reach the
    // edits. The focus then goes to the button, so no box starts focused.
    QtBench() {
        wire();
        auto* layout = new QVBoxLayout(&window_);
        for (int i = 0; i < ostrel::box::kOctetBoxes; ++i) add(layout, fields.text1, i, ostrel::box::kOctetLimit);
        add(layout, fields.text2, ostrel::box::kPoolSize, ostrel::box::kPoolLimit);
        add(layout, fields.text2, ostrel::box::kLease, ostrel::box::kLeaseLimit);
        for (int i = 0; i < 6; ++i) add(layout, fields.text3, i, ostrel::box::kDialLimits[i]);
        add(layout, fields.text4, 0, ostrel::box::kClientIdLimit);
        for (int i = 0; i < 5; ++i) add(layout, fields.text5, i, ostrel::box::kPppoeLimits[i]);
        add(layout, mode.key, 0, ostrel::mode_box::kKeyBoxLimit);
        add(layout, mode.system, 0, ostrel::mode_box::kAdministratorLimit);
        add(layout, mode.system, 1, ostrel::mode_box::kLocationLimit);
        add(layout, mode.password, 0, ostrel::mode_box::kPasswordLimit);
        add(layout, mode.networkName, 0, ostrel::mode_box::kNetworkNameLimit);
        mode.bind();
        // Made without a parent; addWidget below places it in window_, which then owns it.
        button_ = new QPushButton(QStringLiteral("NEXT"));
        layout->addWidget(button_);
        fields.bind();
        window_.show();
        window_.activateWindow();
        (void)QTest::qWaitForWindowActive(&window_);
        // leave() sends the focus to this same button when it takes it off a box.
        button_->setFocus(Qt::OtherFocusReason);
    }

    ostrel::TextBox& octet(int index) override { return fields.text1.box(index); }
    ostrel::TextBox& text2(int index) override { return fields.text2.box(index); }
    ostrel::TextBox& text3(int index) override { return fields.text3.box(index); }
    ostrel::TextBox& text4() override { return fields.text4.box(0); }
    ostrel::TextBox& text5(int index) override { return fields.text5.box(index); }

    void focus(ostrel::TextBox& box) override { edit(box)->setFocus(Qt::TabFocusReason); }
    // Reads the focus widget anew for each character, because a character such as a third digit
    // may move the focus to the next box. Bytes 1 to 26 become Ctrl with the matching letter, e.g.
    // '\x02' gives Ctrl+B; other ASCII goes through keyClick.
    void type(const std::string& text) override {
        for (char c : text) {
            QWidget* target = QApplication::focusWidget();
            const unsigned char u = static_cast<unsigned char>(c);
            if (u >= 1 && u <= 26) {
                QTest::keyClick(target, static_cast<Qt::Key>(Qt::Key_A + u - 1), Qt::ControlModifier);
            } else if (u >= 0x7f) {  // DEL and the bytes above: text of no key of its own
                // A lone KeyPress with Key_unknown carries the byte as the character of the same
                // code, e.g. '\xe9' arrives as U+00E9, so the edit gets text but no known key.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(char16_t(u))));
                QApplication::sendEvent(target, &press);
            } else {
                QTest::keyClick(target, c);
            }
        }
    }
    // Maps the page's key codes to Qt keys. kDecimal is the period with the keypad modifier, and
    // any other code fails the test.
    void key(int virtualKey) override {
        QWidget* target = QApplication::focusWidget();
        switch (virtualKey) {
        case ostrel::key::kDelete: QTest::keyClick(target, Qt::Key_Delete); break;
        case ostrel::key::kLeft: QTest::keyClick(target, Qt::Key_Left); break;
        case ostrel::key::kRight: QTest::keyClick(target, Qt::Key_Right); break;
        case ostrel::key::kUp: QTest::keyClick(target, Qt::Key_Up); break;
        case ostrel::key::kDown: QTest::keyClick(target, Qt::Key_Down); break;
        case ostrel::key::kDecimal: QTest::keyClick(target, Qt::Key_Period, Qt::KeypadModifier); break;
        default: FAIL() << "no key " << virtualKey;
        }
    }
    void backspace() override { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace); }
    // Focuses the box first, then inserts the text at the caret, replacing any selection.
    void paste(ostrel::TextBox& box, const std::string& text) override {
        focus(box);
        edit(box)->insert(QString::fromStdString(text));  // as the edit's menu pastes
    }
    // Drops any selection before moving the caret, so the caret stands alone as it does in
    // ModelBench.
    void placeCaret(ostrel::TextBox& box, int position) override {
        edit(box)->deselect();
        edit(box)->setCursorPosition(position);
    }
    void leave() override { button_->setFocus(Qt::TabFocusReason); }
    bool hasFocus(ostrel::TextBox& box) override { return edit(box)->hasFocus(); }
    void setEnabled(ostrel::TextBox& box, bool enabled) override { edit(box)->setEnabled(enabled); }
    bool masked(ostrel::TextBox& box) override { return edit(box)->echoMode() == QLineEdit::Password; }
    bool locked(ostrel::TextBox& box) override { return edit(box)->isReadOnly(); }

    // Casts to QtTextBox, so it suits only the boxes bound through add below.
    QLineEdit* edit(ostrel::TextBox& box) { return static_cast<ostrel::QtTextBox&>(box).edit(); }

private:
    // Creates a UI text box with the group's limit as its maximum length and puts it in the
    // layout, which parents it to window_. It then binds the box to slot index of group.
    void add(QVBoxLayout* layout, ostrel::FieldGroup& group, int index, int limit) {
        auto* line = new ulvo::ui::TextBox;
        line->setMaxLength(limit);
        layout->addWidget(line);
        ostrel::bindTextBox(group, index, line);
    }

    // Owns every edit and button_ through the layout, so they are deleted with it.
    QWidget window_;
    QPushButton* button_ = nullptr;
};

}  // namespace ostrel_test
