// Texts between UTF-8 and the machine's ANSI code page: the bytes worked out by hand from
// the Windows-1252 and Windows-31J tables, and the machine's locale choosing the page.
#include "ui/code_page.h"

#include <QLineEdit>
#include <QString>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "tests/support/qt_typing.h"
#include "ui/dialog_support.h"
#include "ui/drop_down_combo.h"
#include "ui/message_recorder.h"
#include "ui/messages.h"
#include "ui/text_box.h"
#include "ui/qt_text.h"

namespace {

using ulvo::ui::CodePage;

struct Case {
    CodePage page;
    const char* utf8;
    std::string ansi;
    bool complete;
};

TEST(CodePage, TextsGoToTheCodePageAndBack) {
    const Case cases[] = {
        {CodePage::kWindows1252, "caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80", true},
        {CodePage::kWindows1252, "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", "\x81\x8D\x8F\x90\x9D", true},  // undefined in the page, kept
        {CodePage::kWindows1252, "a\xE6\x9D\xB1" "b", "a\x7F" "b", false},   // 東 has no code
        {CodePage::kWindows31J, "\xE8\xA8\xAD\xE5\xAE\x9A", "\x90\xDD\x92\xE8", true},  // 設定
        {CodePage::kWindows31J, "\xEF\xBD\xB1\\~", "\xB1\\~", true},                    // ｱ, one byte
        {CodePage::kWindows31J, "caf\xC3\xA9", "caf\x7F", false},
        {CodePage::kWindows31J, "\xF0\x9F\x98\x80!", "\x7F!", false},  // beyond the basic plane
        {CodePage::kWindows31J, "\xF4\x8F\xBF\xBF!", "\x7F!", false},  // the last plane's last character
        {CodePage::kWindows1252, "a\x80" "b", "a\x7F" "b", false},      // a byte that starts no character
        {CodePage::kWindows1252, "\xE0\xA0\x80!", "\x7F!", false},       // the first and the last lead
        {CodePage::kWindows1252, "\xEF\xBF\xBD!", "\x7F!", false},       // of three bytes
        // Characters iconv gives a code that reads back as another one: each is refused,
        // and the characters of those codes are kept.
        {CodePage::kWindows31J, "a\xC2\xA5" "b", "a\x7F" "b", false},  // yen sign, not the backslash 5C
        {CodePage::kWindows31J, "\xE2\x80\xBE", "\x7F", false},        // overline, not the tilde 7E
        {CodePage::kWindows31J, "\xE3\x80\x9C", "\x7F", false},        // wave dash, not 8160
        {CodePage::kWindows31J, "\xE2\x80\x96", "\x7F", false},        // double vertical line, not 8161
        {CodePage::kWindows31J, "\xE2\x88\x92", "\x7F", false},        // minus sign, not 817C
        {CodePage::kWindows31J, "\xC2\xAC", "\x7F", false},             // not sign, not 81CA
        {CodePage::kWindows31J, "\xEF\xBD\x9E\xE2\x88\xA5\xEF\xBC\x8D\xEF\xBF\xA2",
         "\x81\x60\x81\x61\x81\x7C\x81\xCA", true},                   // ～∥－￢, what those codes read as
        {CodePage::kWindows31J, "\xE2\x89\x92\xE2\x85\xB0", "\x81\xE0\xFA\x40", true},  // ≒ⅰ
        {CodePage::kWindows31J, "\xE8\xA8\xAD\xC2\xA5\xE5\xAE\x9A", "\x90\xDD\x7F\x92\xE8", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        bool complete = !c.complete;
        EXPECT_EQ(ulvo::ui::utf8ToAnsi(c.utf8, c.page, &complete), c.ansi);
        EXPECT_EQ(complete, c.complete);
        EXPECT_EQ(ulvo::ui::utf8ToAnsiExactly(c.utf8, c.page).has_value(), c.complete);
        if (c.complete) {
            EXPECT_EQ(ulvo::ui::ansiToUtf8(c.ansi, c.page), c.utf8);
        }
    }
    // A lead byte without its trail byte reads as the replacement character.
    EXPECT_EQ(ulvo::ui::ansiToUtf8("a\x90", CodePage::kWindows31J), "a\xEF\xBF\xBD");
}

TEST(CodePage, ACutNeverSplitsACharacterOfTwoBytes) {
    const std::string tokyo = "\x93\x8c\x8b\x9e";
    EXPECT_EQ(ulvo::ui::ansiPrefix(tokyo, 3, CodePage::kWindows31J), tokyo.substr(0, 2));
    EXPECT_EQ(ulvo::ui::ansiPrefix(tokyo, 4, CodePage::kWindows31J), tokyo);
    EXPECT_EQ(ulvo::ui::ansiPrefix(tokyo, 3, CodePage::kWindows1252), tokyo.substr(0, 3));
    EXPECT_EQ(ulvo::ui::ansiPrefix("\xB1\xB2", 1, CodePage::kWindows31J), "\xB1");
    EXPECT_TRUE(ulvo::ui::hasDoubleByteCharacter("a" + tokyo, CodePage::kWindows31J));
    EXPECT_FALSE(ulvo::ui::hasDoubleByteCharacter("\xB1\xDF", CodePage::kWindows31J));
    EXPECT_FALSE(ulvo::ui::hasDoubleByteCharacter(tokyo, CodePage::kWindows1252));
    // The lead bytes of Windows-31J are 0x81..0x9F and 0xE0..0xFC; half-width katakana and
    // the bytes around the ranges stand alone.
    const struct {
        unsigned char lead;
        size_t bytes;
    } leads[] = {{0x80, 1}, {0x81, 2}, {0x9F, 2}, {0xA0, 1}, {0xDF, 1}, {0xE0, 2}, {0xFC, 2}, {0xFD, 1}};
    for (const auto& l : leads) {
        EXPECT_EQ(ulvo::ui::ansiCharacterBytes(l.lead, CodePage::kWindows31J), l.bytes) << int{l.lead};
        EXPECT_EQ(ulvo::ui::ansiCharacterBytes(l.lead, CodePage::kWindows1252), 1u) << int{l.lead};
    }
}

class MachineCodePage : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("ulvo-code-page-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        setenv("ULVO_MACHINE", folder_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ULVO_MACHINE");
        std::filesystem::remove_all(folder_);
    }
    static void locale(uint32_t id) {
        ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
        facts.defaultLocale = id;
        ulvo::plat::writeMachineFacts(facts);
        ulvo::ui::forgetMachineCodePage();
    }
    std::filesystem::path folder_;
};

TEST_F(MachineCodePage, TheSystemLocaleChoosesThePageOfEveryBoxAndKey) {
    const QString tokyo = QString::fromUtf8("\xE6\x9D\xB1\xE4\xBA\xAC");
    locale(1041);
    EXPECT_EQ(ulvo::ui::machineCodePage(), CodePage::kWindows31J);
    EXPECT_EQ(ulvo::ui::toAnsi(tokyo), "\x93\x8c\x8b\x9e");
    EXPECT_EQ(ulvo::ui::fromAnsi("\x93\x8c\x8b\x9e"), tokyo);
    EXPECT_TRUE(ulvo::ui::representable(tokyo));
    EXPECT_EQ(ulvo::ui::typedCharacterCode(tokyo), 0x938C);
    EXPECT_EQ(ulvo::ui::characterOfCode(0x938C), tokyo.left(1));
    EXPECT_EQ(ulvo::ui::typedCharacterCode(QString::fromUtf8("\xC3\xA9")), ulvo::ui::kNotInCodePage);
    // A character whose code would read back as another one is none a box or key takes.
    for (const char16_t c : {u'\u00A5', u'\u203E', u'\u301C', u'\u2016', u'\u2212', u'\u00AC'}) {
        const QString character(QChar{c});
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_FALSE(ulvo::ui::representable(QStringLiteral("a") + character));
        EXPECT_EQ(ulvo::ui::typedCharacterCode(character), ulvo::ui::kNotInCodePage);
        EXPECT_EQ(ulvo::ui::toAnsi(character), "\x7F");
    }
    EXPECT_TRUE(ulvo::ui::representable(QString::fromUtf8("\xEF\xBD\x9E\xE2\x89\x92")));  // ～≒
    EXPECT_EQ(ulvo::ui::typedCharacterCode(QString::fromUtf8("\xEF\xBD\x9E")), 0x8160);

    locale(1033);
    EXPECT_EQ(ulvo::ui::machineCodePage(), CodePage::kWindows1252);
    EXPECT_EQ(ulvo::ui::toAnsi(tokyo), "\x7F\x7F");
    EXPECT_FALSE(ulvo::ui::representable(tokyo));
    EXPECT_EQ(ulvo::ui::typedCharacterCode(tokyo), ulvo::ui::kNotInCodePage);
    EXPECT_EQ(ulvo::ui::typedCharacterCode(QString::fromUtf8("\xE2\x82\xAC")), 0x80);  // the euro sign
    EXPECT_EQ(ulvo::ui::fromAnsi("\x80\x81"), QString::fromUtf8("\xE2\x82\xAC\xC2\x81"));
    EXPECT_EQ(ulvo::ui::characterOfCode(0xFF), QString::fromUtf8("\xC3\xBF"));  // the last single byte
    EXPECT_EQ(ulvo::ui::characterOfCode(0x41), QStringLiteral("A"));
    locale(1042);  // Korean: not Japanese
    EXPECT_EQ(ulvo::ui::machineCodePage(), CodePage::kWindows1252);
}

// An edit's rule gets the bytes the program set while nobody changed the text: 87 90 (≒ of
// the NEC row) stays, though ≒ is written 81 E0 when typed; a text the rule puts back
// keeps its bytes too.
TEST_F(MachineCodePage, AnEditsRuleSeesTheBytesTheProgramSet) {
    locale(1041);
    QLineEdit edit;
    std::vector<std::string> seen;
    std::optional<std::string> restore;
    ulvo::ui::bindInputRule(&edit, [&](const std::string& text) {
        seen.push_back(text);
        return std::exchange(restore, std::nullopt);
    });
    ulvo::ui::setAnsiText(&edit, "\x87\x90net");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "\x87\x90net");
    EXPECT_EQ(ulvo::ui::ansiText(&edit), "\x87\x90net");
    EXPECT_TRUE(ulvo::ui::showsAnsiText(&edit));

    edit.setText(edit.text() + QStringLiteral("2"));
    EXPECT_EQ(seen.back(), "\x81\xe0net2") << "a changed text is written anew";
    EXPECT_FALSE(ulvo::ui::showsAnsiText(&edit));

    restore = "\xee\xefold";  // ⅰ of the NEC-selected IBM row, written FA 40 when typed
    edit.setText(QStringLiteral("x"));
    EXPECT_EQ(ulvo::ui::ansiText(&edit), "\xee\xefold");
    EXPECT_EQ(edit.text(), QString::fromUtf8("\xE2\x85\xB0old"));
}

// A list item holds the bytes it came as: a name of S, ≒ from the NEC row (87 90), ⅰ and Ⅰ
// from the NEC-selected IBM rows (EE EF, FA 4A) reads back from the edit part as those very
// bytes, already while the combo box tells of the change; written anew it would be
// 53 81 E0 FA 40 87 54.
TEST_F(MachineCodePage, APickedListItemKeepsItsBytes) {
    locale(1041);
    const std::string name = "S\x87\x90\xEE\xEF\xFA\x4A";
    const ulvo::ui::StringTable strings;
    ulvo::ui::Messages messages(strings);
    ulvo::ui::DropDownComboBox combo(messages);
    combo.setItems(std::vector<std::string>{"plain", name, "\x81\xE0"});
    std::vector<std::string> heard;
    QObject::connect(&combo, &QComboBox::editTextChanged, [&] { heard.push_back(ulvo::ui::ansiText(combo.lineEdit())); });
    for (int i = 0; i < combo.count(); ++i) {
        if (combo.itemBytes(i) == name) combo.setCurrentIndex(i);
    }
    ASSERT_EQ(combo.currentText(), QString::fromUtf8("S\xE2\x89\x92\xE2\x85\xB0\xE2\x85\xA0"));
    EXPECT_EQ(ulvo::ui::ansiText(combo.lineEdit()), name);
    EXPECT_EQ(heard, std::vector<std::string>{name});
    EXPECT_EQ(ulvo::ui::toAnsi(combo.currentText()), "S\x81\xE0\xFA\x40\x87\x54") << "the bytes a re-encoding gives";

    // ≒ of the other row (81 E0) looks the same and keeps its own bytes.
    combo.setCurrentIndex(combo.findData(QByteArray("\x81\xE0")));
    EXPECT_EQ(ulvo::ui::ansiText(combo.lineEdit()), "\x81\xE0");
    // What the user types is encoded as typed, even where it matches an item's view.
    combo.lineEdit()->selectAll();
    combo.lineEdit()->insert(QString::fromUtf8("\xE2\x89\x92"));
    EXPECT_EQ(ulvo::ui::ansiText(combo.lineEdit()), "\x81\xE0");
    combo.lineEdit()->insert(QStringLiteral("x"));
    EXPECT_EQ(ulvo::ui::ansiText(combo.lineEdit()), "\x81\xE0x");
}

// Typing, a paste, a drop and an input method's commit pass one check: on a Japanese
// machine a character whose code reads back as another one (the yen sign as the backslash,
// the overline as the tilde, and the four whose NEC and JIS forms differ) is refused with a
// beep, the whole change with it, and the box keeps its text. What the code page holds
// comes in; a character the program showed is no part of the change judged.
TEST_F(MachineCodePage, EveryWayIntoATextBoxPassesTheCodePagesCheck) {
    locale(1041);
    const ulvo::ui::StringTable strings;
    ulvo::ui::Messages messages(strings);
    ulvo::ui::MessageRecorder recorder(messages);
    const QString refused[] = {QStringLiteral("\u00A5"), QStringLiteral("\u203E"), QStringLiteral("\u301C"),
                               QStringLiteral("\u2016"), QStringLiteral("\u2212"), QStringLiteral("\u00AC")};
    for (const ulvo::test::WayIn way : ulvo::test::kWaysIn) {
        SCOPED_TRACE(ulvo::test::wayName(way));
        ulvo::ui::TextBox box(messages);
        box.show();
        for (const QString& character : refused) {
            SCOPED_TRACE(character.toStdString());
            ulvo::ui::setAnsiText(&box, "ab");
            box.end(false);
            recorder.clear();
            // Typed, each key is a change of its own: the c before it goes in.
            const bool typed = way == ulvo::test::WayIn::kTyped;
            ulvo::test::bringIn(&box, way, QStringLiteral("c") + character);
            EXPECT_EQ(box.text(), typed ? QStringLiteral("abc") : QStringLiteral("ab"));
            EXPECT_EQ(ulvo::ui::ansiText(&box), typed ? "abc" : "ab");
            EXPECT_EQ(recorder.beeps, 1);
        }
        // 東 and the full-width tilde come back as themselves; next to a byte the program
        // showed as U+FFFD (A0 starts no character), which the user did not bring in.
        ulvo::ui::setAnsiText(&box, "z\xA0");
        box.end(false);
        recorder.clear();
        ulvo::test::bringIn(&box, way, QString::fromUtf8("\xE6\x9D\xB1\xEF\xBD\x9E"));
        EXPECT_EQ(box.text(), QString::fromUtf8("z\xEF\xBF\xBD\xE6\x9D\xB1\xEF\xBD\x9E"));
        EXPECT_EQ(recorder.beeps, 0);
    }
}

// A character outside the basic plane takes two units; a change of either brings it in.
TEST_F(MachineCodePage, TheCheckJudgesTheCharactersAChangeBringsIn) {
    locale(1041);
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");  // no code in any page
    const QString fffd = QString::fromUtf8("\xEF\xBF\xBD");
    const struct {
        QString before, after;
        bool taken;
    } cases[] = {
        {QStringLiteral("ab"), QStringLiteral("abc"), true},
        {QStringLiteral("ab"), QStringLiteral("a\u00A5b"), false},
        {fffd + QStringLiteral("a"), fffd + QStringLiteral("ab"), true},
        {QStringLiteral("a") + fffd, QStringLiteral("xa") + fffd, true},
        {QStringLiteral("a") + fffd, QStringLiteral("a"), true},  // taking out
        {QStringLiteral("ab"), QStringLiteral("a") + grin + QStringLiteral("b"), false},
        {grin.left(1) + QStringLiteral("x"), grin + QStringLiteral("x"), false},
        {QStringLiteral("x") + grin.right(1), QStringLiteral("x") + grin, false},
        {QStringLiteral("abc"), QStringLiteral("aXc"), true},
        {QStringLiteral("abc"), QStringLiteral("a\u2212c"), false},
        {QStringLiteral("ab"), QStringLiteral("\u00ACab"), false},  // at the start
        {QStringLiteral("ab"), QStringLiteral("ab\u203E"), false},  // at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ulvo::ui::changeRepresentable(c.before, c.after), c.taken)
            << c.before.toStdString() << " -> " << c.after.toStdString();
    }
}

TEST_F(MachineCodePage, IsReadOncePerMachineAsWindowsFixesItAtBoot) {
    locale(1041);
    EXPECT_EQ(ulvo::ui::machineCodePage(), CodePage::kWindows31J);
    ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
    facts.defaultLocale = 1033;
    ulvo::plat::writeMachineFacts(facts);
    EXPECT_EQ(ulvo::ui::machineCodePage(), CodePage::kWindows31J) << "a running program keeps its page";

    // Another machine folder is another machine: a test's lab is read afresh.
    const std::filesystem::path other = folder_ / "other";
    std::filesystem::create_directories(other);
    setenv("ULVO_MACHINE", other.c_str(), 1);
    ulvo::plat::writeMachineFacts(facts);
    EXPECT_EQ(ulvo::ui::machineCodePage(), CodePage::kWindows1252);
    setenv("ULVO_MACHINE", folder_.c_str(), 1);
    EXPECT_EQ(ulvo::ui::machineCodePage(), CodePage::kWindows1252) << "now read as rewritten";
}

}  // namespace
