// The helpers every window program's dialogs share: boxes whose texts are filled in, the
// combo box whose list is refilled, dialog units, and Qt's own texts in Japanese.
#include "ui/dialog_support.h"

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QTranslator>

#include <gtest/gtest.h>

#include "ui/drop_down_combo.h"
#include "ui/message_recorder.h"
#include "ui/qt_messages.h"

namespace {

using ulvo::ui::Language;

TEST(Messages, EachPlaceholderTakesTheNextFillAndTheRestStands) {
    const auto strings = ulvo::ui::StringTable::parse("1\tCopy %s to %s.\tJ1\n"
                                                      "2\tTitle\tJ2\n"
                                                      "3\t100%\tJ3\n",
                                                      Language::kEnglish);
    ASSERT_TRUE(strings);
    ulvo::ui::Messages messages(*strings);
    ulvo::ui::MessageRecorder recorder(messages);
    const struct {
        int text;
        std::vector<std::string> fills;
        const char* shown;
    } cases[] = {
        {1, {"a.txt", "Docs"}, "Copy a.txt to Docs."},
        {1, {"a.txt"}, "Copy a.txt to %s."},  // no fill left: the placeholder stands
        {1, {"a", "b", "c"}, "Copy a to b."},
        {3, {"x"}, "100%"},                   // a lone % at the end is no placeholder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        recorder.clear();
        messages.showFilled(c.text, 2, ulvo::ui::Icon::kInformation, ulvo::ui::Buttons::kOk, c.fills);
        ASSERT_EQ(recorder.shown.size(), 1u);
        EXPECT_EQ(recorder.shown[0].text, std::string(c.shown));
        EXPECT_EQ(recorder.shown[0].title, "Title");
    }
}

// Escape alone presses the window's button, and only while it is shown and enabled.
// A label's words as the name of its control: no mnemonic mark, no closing colon of either
// language, one line.
TEST(LabelControl, TheControlIsNamedByItsLabelsWords) {
    const struct Case {
        const char* label;
        const char* name;
    } cases[] = {
        {"&Channel", "Channel"},
        {"Tom && Jerry", "Tom & Jerry"},
        {"Salt &&", "Salt &"},
        {"Network Name (SSID):", "Network Name (SSID)"},
        {"Address for\nconfiguration\u00a0:", "Address for configuration"},
        {"\u6697\u53f7\u5316\u30ad\u30fc\uff1a", "\u6697\u53f7\u5316\u30ad\u30fc"},  // "暗号化キー："
        {"  Setup Password :  ", "Setup Password"},
        {"Key: 5 characters", "Key: 5 characters"},
        {"&", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* label = new QLabel(QString::fromUtf8(c.label), &window);
        auto* box = new QLineEdit(&window);
        ulvo::ui::labelControl(label, box);
        EXPECT_EQ(box->accessibleName(), QString::fromUtf8(c.name)) << c.label;
        EXPECT_EQ(label->buddy(), box) << c.label;
    }
}

TEST(PressOnEscape, EscapeAloneClicksTheButtonWhileItIsShownAndEnabled) {
    const struct {
        bool shown, enabled;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool clicked;
    } cases[] = {
        {true, true, Qt::Key_Escape, Qt::NoModifier, true},   {false, true, Qt::Key_Escape, Qt::NoModifier, false},
        {true, false, Qt::Key_Escape, Qt::NoModifier, false}, {true, true, Qt::Key_Escape, Qt::ShiftModifier, false},
        {true, true, Qt::Key_Return, Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        QWidget window;
        auto* edit = new QLineEdit(&window);
        auto* button = new QPushButton(&window);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        ulvo::ui::pressOnEscape(&window, button);
        window.show();
        button->setVisible(c.shown);
        button->setEnabled(c.enabled);
        QTest::keyClick(edit, c.key, c.modifiers);
        EXPECT_EQ(clicks, c.clicked ? 1 : 0) << c.shown << c.enabled << c.key << c.modifiers;
    }
}

// Tab from the box before a group of options lands on the chosen one; with none chosen, on
// the first that is not hidden; and Tab from there leaves the group.
TEST(TabToChosenOption, TabLandsOnTheChosenOptionAndLeavesTheGroupAfterIt) {
    const struct {
        int chosen;  // -1: none
        int hidden;  // -1: none
        bool chosenFirst;  // chosen before the group is bound
        int landsOn;
    } cases[] = {{-1, -1, false, 0}, {-1, 0, false, 1}, {2, -1, false, 2}, {1, 0, false, 1}, {2, -1, true, 2}};
    for (const auto& c : cases) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QLineEdit;
        layout->addWidget(before);
        auto* group = new QButtonGroup(&window);
        std::vector<QRadioButton*> options;
        for (int i = 0; i < 3; ++i) {
            options.push_back(new QRadioButton(QString::number(i)));
            layout->addWidget(options.back());
            group->addButton(options.back(), i);
        }
        auto* after = new QLineEdit;
        layout->addWidget(after);
        if (c.hidden >= 0) options[static_cast<size_t>(c.hidden)]->hide();
        if (c.chosenFirst) options[static_cast<size_t>(c.chosen)]->setChecked(true);
        ulvo::ui::tabToChosenOption(group);
        if (c.chosen >= 0) options[static_cast<size_t>(c.chosen)]->setChecked(true);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), options[static_cast<size_t>(c.landsOn)]) << c.chosen << c.hidden;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after) << c.chosen << c.hidden;
    }
}

TEST(DropDownComboBox, NewItemsReplaceTheListAndTheEditTextStays) {
    const ulvo::ui::StringTable strings;
    ulvo::ui::Messages messages(strings);
    ulvo::ui::DropDownComboBox combo(messages);
    combo.setItems(std::vector<std::string>{"beta", "Alpha"});
    combo.setEditText(QStringLiteral("typed"));
    combo.lineEdit()->setCursorPosition(2);
    combo.setItems(std::vector<std::string>{"delta", "Charlie", "echo"});
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Charlie")) << "sorted without regard to case";
    EXPECT_EQ(combo.itemText(1), QStringLiteral("delta"));
    EXPECT_EQ(combo.itemText(2), QStringLiteral("echo"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("typed"));
    EXPECT_EQ(combo.lineEdit()->cursorPosition(), 2);
    // No item is chosen in the new list: the first arrow down takes its first item.
    QTest::keyClick(combo.lineEdit(), Qt::Key_Down);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Charlie"));
}

// On a window that is no dialog, Return and the keypad's Enter press the default button;
// with another modifier, or another key, nothing is pressed.
TEST(DefaultButton, ReturnAndEnterPressItOnAWindowThatIsNoDialog) {
    const struct {
        const char* story;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int presses;
    } cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, 1},
        {"the keypad's Enter", Qt::Key_Enter, Qt::KeypadModifier, 1},
        {"Shift and Return", Qt::Key_Return, Qt::ShiftModifier, 0},
        {"Control and the keypad's Enter", Qt::Key_Enter, Qt::KeypadModifier | Qt::ControlModifier, 0},
        {"Space", Qt::Key_Space, Qt::NoModifier, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("OK"), &window);
        button->setDefault(true);
        ulvo::ui::pressDefaultButtonOnEnter(&window);
        window.show();
        int presses = 0;
        QObject::connect(button, &QPushButton::clicked, [&presses] { ++presses; });
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QApplication::sendEvent(&window, &press);
        EXPECT_EQ(presses, c.presses);
    }
}

TEST(DialogUnits, FourAcrossAreTheAverageLetterAndEightDownTheLine) {
    QLineEdit widget;
    QFont font = widget.font();
    for (const int points : {9, 12, 20}) {
        SCOPED_TRACE(points);
        font.setPointSize(points);
        widget.setFont(font);
        const QFontMetrics metrics(font);
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // The average of the 52 letters, rounded to the nearest pixel.
        const double average = metrics.horizontalAdvance(letters) / 52.0;
        const QSize units = ulvo::ui::dialogUnits(&widget, 4, 8);
        EXPECT_NEAR(units.width(), average, 0.5 + 1e-9);
        EXPECT_EQ(units.height(), metrics.height());
        EXPECT_EQ(ulvo::ui::dialogUnits(&widget, 40, 16).width(), units.width() * 10);
    }
}

// The faces that draw text in a widget's font, one per run of the line.
QStringList facesOf(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun& run : layout.glyphRuns()) faces << run.rawFont().familyName();
    faces.removeDuplicates();
    return faces;
}

// Qt's own texts (a box's buttons) follow the program's language, and so does the font: a
// Japanese line's letters and digits come from the face of its words.
TEST(SystemTexts, JapaneseBringsQtsJapaneseButtonsAndOneFaceForTheLine) {
    auto translators = [] { return QCoreApplication::instance()->findChildren<QTranslator*>(); };
    const QFont before = QApplication::font();
    const qsizetype translatorsBefore = translators().size();
    const QString line = QStringLiteral("6 \u6841\u306e\u30a2\u30af\u30bb\u30b9\u30dd\u30a4\u30f3\u30c8 ID");
    ASSERT_GT(facesOf(line, before).size(), 1) << "without the Japanese face the line takes two faces";
    ulvo::ui::installSystemTexts(Language::kEnglish);
    EXPECT_EQ(translators().size(), translatorsBefore);
    EXPECT_EQ(QApplication::font(), before);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));

    ulvo::ui::installSystemTexts(Language::kJapanese);
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    QLabel label(line);
    EXPECT_EQ(facesOf(line, label.font()).size(), 1) << facesOf(line, label.font()).join(", ").toStdString();
    for (QTranslator* translator : translators()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QApplication::setFont(before);
}

}  // namespace
