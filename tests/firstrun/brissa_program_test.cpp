// Brissa from start to end: the outside automation object's calls around the dialog, and
// the string table in both languages.
#include <QTimer>

#include <fstream>

#include "firstrun/program.h"
#include "tests/firstrun/brissa_fixture.h"
#include "ui/automation.h"

namespace brissa_test {
namespace {

namespace text = brissa::text;

// Reads the automation journal one line per entry; when no journal file exists the stream fails at
// once and the result is empty, which the test without a registered class relies on.
std::vector<std::string> journal() {
    std::vector<std::string> lines;
    std::ifstream in(ulvo::ui::automationJournal());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Adds to the shared fixture a run of the whole program, not just its dialog, so the automation
// object's calls around the dialog can be checked.
class BrissaProgramTest : public BrissaTest {
protected:
    // Runs the whole program; once its dialog is up, skip answers it.
    int runProgram() {
        // Built in this order because each piece is constructed from the one before: messages_
        // from the table and recorder_ from messages_, so every box the program shows during the
        // run lands in recorder_.
        strings_ = std::make_unique<ulvo::ui::StringTable>(ulvo::ui::loadStringTable(QStringLiteral("brissa")));
        messages_ = std::make_unique<ulvo::ui::Messages>(*strings_);
        recorder_ = std::make_unique<ulvo::ui::MessageRecorder>(*messages_);
        QTimer skipper;
        // Every tick looks for the active modal window and clicks its Skip button if it has one;
        // ticks with no modal window, or with a window lacking Skip, do nothing.
        QObject::connect(&skipper, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr) return;
            auto* skipButton = dialog->findChild<QPushButton*>(ulvo::ui::controlName(brissa::control::kSkip));
            if (skipButton != nullptr) skipButton->click();
        });
        // Ticks every 10 ms, delivered only while an event loop runs inside runProgram; skipper is
        // destroyed when this method returns.
        skipper.start(10);
        return brissa::runProgram(*strings_, *messages_);
    }

    std::string classId() const { return brissa::kAutomationClassId; }
};

// With the class registered, the journal must hold exactly four entries in order: create, invoke 1
// carrying the instance handle, the thread id and an empty quoted string, invoke 2, then release.
TEST_F(BrissaProgramTest, TheAutomationObjectHearsTheStartAndTheExit) {
    startMachine();
    ASSERT_TRUE(ulvo::ui::registerAutomationClass(classId()));
    EXPECT_EQ(runProgram(), 0);
    // The Skip click raises only the skip question, answered so that the program ends with 0.
    EXPECT_EQ(shown(), std::vector<int>{text::kSkipQuestion});
    const std::vector<std::string> lines = journal();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "create " + classId());
    EXPECT_EQ(lines[1], "invoke " + classId() + " 1 " + std::to_string(ulvo::ui::programInstanceHandle()) + " " +
                            std::to_string(ulvo::ui::currentThreadId()) + " \"\"");
    EXPECT_EQ(lines[2], "invoke " + classId() + " 2");
    EXPECT_EQ(lines[3], "release " + classId());
}

// With every slot filled the dialog never opens: invoke 1 is still made, checked only as a prefix,
// and release follows with no invoke 2.
TEST_F(BrissaProgramTest, AllSlotsFilledReleasesTheObjectWithoutItsExitCall) {
    startMachine();
    ASSERT_TRUE(ulvo::ui::registerAutomationClass(classId()));
    for (int n = 1; n <= KAVREL_PROFILE_COUNT; ++n) storeProfile(n, "net" + std::to_string(n));
    EXPECT_EQ(runProgram(), 0);
    const std::vector<std::string> lines = journal();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("invoke " + classId() + " 1 ", 0), 0u);
    EXPECT_EQ(lines[2], "release " + classId());
}

// No class is registered here, so nothing is journalled, yet the exit code and the skip question
// are unchanged.
TEST_F(BrissaProgramTest, WithoutTheObjectTheProgramGoesOnSilently) {
    startMachine();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(shown(), std::vector<int>{text::kSkipQuestion});
    EXPECT_TRUE(journal().empty());
}

// Locale 1041 picks the Japanese table: title and Skip label come from its Japanese column, while
// the proposed nickname stays "AccessPoint", raises no beep and leaves OK enabled.
TEST_F(BrissaTest, AJapaneseMachineShowsTheJapaneseTable) {
    startMachine(1041);
    ASSERT_EQ(openDialog(), brissa::Registration::Start::kShow);
    EXPECT_EQ(strings_->language(), ulvo::ui::Language::kJapanese);
    EXPECT_EQ(dialog_->windowTitle().toStdString(), strings_->text(text::kDialogTitle, ulvo::ui::Language::kJapanese));
    EXPECT_EQ(control<QPushButton>(brissa::control::kSkip)->text().toStdString(),
              strings_->text(text::kSkip, ulvo::ui::Language::kJapanese));
    // The proposed nickname is stored in the profile, so it passes the nickname's rule.
    EXPECT_EQ(nickname()->text(), "AccessPoint");
    EXPECT_EQ(recorder_->beeps, 0);
    EXPECT_TRUE(ok()->isEnabled());
}

TEST(BrissaStrings, EveryNumberHasBothTextsAndTheSystemsOwnEnglish) {
    const ulvo::ui::StringTable table = ulvo::ui::loadStringTable(QStringLiteral("brissa"), ulvo::ui::Language::kEnglish);
    for (const auto& [number, texts] : table.entries()) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(texts.first.empty());
        EXPECT_FALSE(texts.second.empty());
        // Only OK and the default nickname may read the same in both languages.
        if (number != text::kOk && number != text::kDefaultNickname) {
            EXPECT_NE(texts.first, texts.second);
        }
    }
    // Numbers 1 to 26 and 101 must each be present.
    for (int number : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 101}) {
        EXPECT_TRUE(table.contains(number)) << number;
    }
    EXPECT_EQ(table.text(text::kSkipQuestion), "Skip initial Wireless Network registration step?");
    EXPECT_EQ(table.text(text::kIntroduction),
              "Registering Access Point.  Enter the following parameters and\nclick OK.  You can skip this step "
              "now and register later from the\nWireless Lumora.");
    EXPECT_EQ(table.text(text::kRegistered), "Registration complete.\n");
    EXPECT_EQ(table.text(text::kDefaultNickname), "AccessPoint");
}

TEST(BrissaStrings, AMalformedTableIsRefusedWithItsLine) {
    std::string error;
    // A line with two fields is refused and the error names it; a repeated number and a
    // non-numeric first field are refused as well.
    EXPECT_FALSE(ulvo::ui::StringTable::parse("1\tone\tichi\n2\ttwo\n", ulvo::ui::Language::kEnglish, &error));
    EXPECT_EQ(error, "line 2: expected number, English and Japanese");
    EXPECT_FALSE(ulvo::ui::StringTable::parse("1\ta\tb\n1\tc\td\n", ulvo::ui::Language::kEnglish, &error));
    EXPECT_FALSE(ulvo::ui::StringTable::parse("x\ta\tb\n", ulvo::ui::Language::kEnglish, &error));
    // Comment and blank lines are skipped and the CR of a CRLF is dropped; "\t" becomes a tab and
    // "\\" a backslash, so "\\n" is a backslash then n, and "\n" becomes a newline. A number that
    // is absent reads as "".
    const auto table = ulvo::ui::StringTable::parse("# note\n\n7\ta\\tb\\\\n\tc\\nd\r\n", ulvo::ui::Language::kJapanese);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->text(7), "c\nd");
    EXPECT_EQ(table->text(7, ulvo::ui::Language::kEnglish), "a\tb\\n");
    EXPECT_EQ(table->text(8), "");
}

}  // namespace
}  // namespace brissa_test
