// Fennick's dialogs offscreen against the lab: what the fields enable, an upgrade on its
// worker while the window keeps answering, the way back to the dialog, the reset mode's
// address dialog and CANCEL.
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/blocking.h"
#include "tests/support/accessible_tree.h"
#include "tests/support/dialog_fixture.h"
#include "tests/support/form_rows.h"
#include "tests/support/qt_typing.h"
#include "ui/qt_messages.h"
#include "upgrade/fennick_dialog.h"

namespace {

using namespace std::chrono_literals;
namespace text = fennick::text;
namespace control = fennick::control;
using ulvo::ui::Answer;

std::map<std::string, std::string> keyValues(const std::string& out) {
    std::map<std::string, std::string> values;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

class FennickDialogTest : public ulvo::test::DialogTest<fennick::FennickDialog> {
protected:
    void open() {
        makeDialog(QStringLiteral("fennick"));
        recorder_->answerQuestionsWith(Answer::kYes);  // a user who means to upgrade
        QObject::connect(dialog_.get(), &fennick::FennickDialog::upgradeEnded, [this](bool back, int code) {
            ended_ = true;
            back_ = back;
            exitCode_ = code;
        });
        {
            // The dialog starts as on the program's window thread, which may not wait.
            const ulvo::plat::MayNotWait windowThread;
            dialog_->initialize();
        }
        dialog_->show();
        QApplication::processEvents();
    }

    QLineEdit* id() const { return control<QLineEdit>(control::kId); }
    QLineEdit* password() const { return control<QLineEdit>(control::kPassword); }
    QPushButton* upgrade() const { return control<QPushButton>(control::kUpgrade); }
    QPushButton* cancel() const { return control<QPushButton>(control::kCancel); }
    QProgressBar* bar() const { return control<QProgressBar>(control::kProgress); }

    static void retype(QLineEdit* field, const QString& text) { ulvo::test::retype(field, text); }

    // Presses UPGRADE and runs the window's events until the flow has ended; on the way,
    // the progress values the window showed and how often a 20 ms timer of the window's
    // thread fired.
    void upgradeAndWait() {
        ended_ = false;
        seen_.clear();
        ticks_ = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            ++ticks_;
            seen_.push_back(bar()->value());
        });
        ticker.start(20);
        QTest::mouseClick(upgrade(), Qt::LeftButton);
        EXPECT_TRUE(dialog_->upgradeRunning());
        busyWhileRunning_ = !cancel()->isEnabled() && !id()->isEnabled() && !upgrade()->isEnabled();
        const auto limit = std::chrono::steady_clock::now() + 120s;
        while (!ended_ && std::chrono::steady_clock::now() < limit) QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(ended_);
    }

    std::map<std::string, std::string> show(int ap) { return keyValues(lab().ctl("ap show " + std::to_string(ap))); }

    bool ended_ = false, back_ = false, busyWhileRunning_ = false;
    int exitCode_ = -1, ticks_ = 0;
    std::vector<int> seen_;
};

// On a Japanese machine each box of the dialog and of the address dialog refuses a
// look-alike by every way in.
TEST_F(FennickDialogTest, EveryBoxIsChecked) {
    ulvo::test::LabOptions options;
    options.locale = 1041;
    startLab(options);
    open();
    EXPECT_EQ(ulvo::test::expectEveryBoxRefusesLookAlikes(dialog_.get()), 2);
    fennick::AddressDialog address(*strings_, *messages_);
    address.show();
    EXPECT_EQ(ulvo::test::expectEveryBoxRefusesLookAlikes(&address), 1);
}

TEST_F(FennickDialogTest, TheCardFillsTheIdAndUpgradeNeedsSixCharactersAndAPassword) {
    startLab();
    open();
    EXPECT_EQ(id()->text().toStdString(), show(1).at("station"));
    EXPECT_EQ(password()->text(), "ravelk");
    EXPECT_EQ(password()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password()), '*')
        << "the suite's one mask";
    EXPECT_TRUE(upgrade()->isEnabled());
    EXPECT_EQ(dialog_->windowTitle().toStdString(), strings_->text(text::kDialogTitle));
    // Under the introduction each box after its label, the password's under the ID's; then
    // the bar and HELP, UPGRADE and CANCEL from left to right. A bare bar of 0 to 1100.
    // Above them the program's icon and, right of it, the introduction wrapped to the width.
    const QLabel* introduction = control<QLabel>(control::kIntroduction);
    EXPECT_LE(introduction->minimumSizeHint().width(), introduction->width()) << "no line wider than the dialog";
    const QLabel* icon = nullptr;
    for (const QLabel* label : dialog_->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) icon = label;
    }
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_LT(icon->geometry().right(), introduction->x());
    EXPECT_LE(icon->y(), introduction->y() + introduction->margin());
    const int fields = ulvo::test::expectFormRows(
        {{control<QLabel>(control::kIdLabel), id()}, {control<QLabel>(control::kPasswordLabel), password()}},
        std::max(introduction->geometry().bottom(), icon->geometry().bottom()));
    EXPECT_GT(bar()->y(), fields);
    const QRect help = control<QPushButton>(control::kHelp)->geometry();
    for (const QRect& button : std::initializer_list<QRect>{help, upgrade()->geometry(), cancel()->geometry()}) {
        EXPECT_GT(button.top(), bar()->geometry().bottom());
    }
    EXPECT_LT(help.right(), upgrade()->x());
    EXPECT_LT(upgrade()->geometry().right(), cancel()->x());
    EXPECT_EQ(bar()->maximum(), 1100);
    EXPECT_FALSE(bar()->isTextVisible());
    retype(password(), QString(32, QLatin1Char('p')));  // at most 31 characters
    EXPECT_EQ(password()->text(), QString(31, QLatin1Char('p')));
    retype(password(), "");
    EXPECT_FALSE(upgrade()->isEnabled());
    retype(password(), "x");
    EXPECT_TRUE(upgrade()->isEnabled());
    retype(id(), "3a0b0");
    EXPECT_FALSE(upgrade()->isEnabled());
    retype(id(), "3a0b07x");  // at most six characters
    EXPECT_EQ(id()->text(), "3a0b07");
    EXPECT_TRUE(upgrade()->isEnabled());
}

// A screen reader hears every control by its label; the progress bar, which has none on the
// screen, by what it shows.
TEST_F(FennickDialogTest, EveryControlHasAName) {
    startLab();
    open();
    EXPECT_EQ(ulvo::test::unnamedControls(dialog_.get()), std::vector<std::string>{});
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar())->text(QAccessible::Name).toStdString(),
              strings_->text(text::kProgress));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(id())->text(QAccessible::Name).toStdString(),
              strings_->text(text::kIdLabel));
}

TEST_F(FennickDialogTest, WithoutACardTheIdIsEmptyAndUpgradeStartsDisabled) {
    startLab({.set = {"card.present=0"}});
    open();
    EXPECT_TRUE(id()->text().isEmpty());
    EXPECT_FALSE(upgrade()->isEnabled());
}

TEST_F(FennickDialogTest, TheUpgradeRunsOnAWorkerWhileTheWindowShowsItsProgress) {
    startLab();
    lab().ctl("ap set 1 password=secret1");
    open();
    retype(password(), "secret1");
    upgradeAndWait();
    EXPECT_TRUE(busyWhileRunning_);
    EXPECT_FALSE(back_);
    EXPECT_EQ(exitCode_, 0);
    EXPECT_EQ(recorder_->textNumbers(), (std::vector<int>{text::kFound, text::kImageNewer, text::kConfirm, text::kDone}));
    EXPECT_EQ(dialog_->result(), 0);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(bar()->value(), fennick::kProgressEnd);
    // The window's own timer kept firing, and it saw the bar move through the write.
    EXPECT_GT(ticks_, 50);
    EXPECT_TRUE(std::any_of(seen_.begin(), seen_.end(), [](int v) { return v > 300 && v < 900; }));
    EXPECT_EQ(show(1).at("firmware"), "V3.83");
}

TEST_F(FennickDialogTest, AWrongPasswordComesBackToTheDialogAndUpgradeStartsAfresh) {
    startLab();
    lab().ctl("ap set 1 password=secret1");
    open();
    retype(password(), "wrong");
    lab().ctl("mgmt log-clear");
    upgradeAndWait();
    EXPECT_TRUE(back_);
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(recorder_->textNumbers(), std::vector<int>{text::kPasswordWrong});
    EXPECT_TRUE(upgrade()->isEnabled());
    EXPECT_TRUE(cancel()->isEnabled());

    retype(password(), "secret1");
    recorder_->answerNext(Answer::kOk);
    recorder_->answerNext(Answer::kNo);  // no to the version question
    upgradeAndWait();
    EXPECT_FALSE(back_);
    EXPECT_EQ(exitCode_, 0);
    // The second press discovered afresh: each press sent the discovery's four requests and
    // the ping's three.
    int discoveries = 0;
    std::istringstream log(lab().ctl("mgmt log"));
    for (std::string line; std::getline(log, line);) discoveries += line.find(" hex=0100") != std::string::npos;
    EXPECT_EQ(discoveries, 2 * (4 + 3));
}

TEST_F(FennickDialogTest, TheResetModeAsksForAnAddressInItsOwnDialog) {
    startLab();
    lab().ctl("ap set 1 resetMode=1");
    open();
    const std::string address = lab().address(88);
    bool sawDisabled = false;
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->objectName() != ulvo::ui::controlName(control::kAddressDialog)) return;
        auto* edit = dialog->findChild<QLineEdit*>(ulvo::ui::controlName(control::kAddress));
        auto* ok = dialog->findChild<QPushButton*>(ulvo::ui::controlName(control::kUpgrade));
        if (edit->text() == fennick::kAddressPrefill) {
            edit->setText("127.1.1");  // six characters
            sawDisabled = !ok->isEnabled();
            edit->setText(QString::fromStdString(address));
        }
        if (ok->isEnabled()) QTest::mouseClick(ok, Qt::LeftButton);
    });
    typist.start(20);
    upgradeAndWait();
    EXPECT_TRUE(sawDisabled);
    EXPECT_EQ(exitCode_, 0);
    EXPECT_EQ(recorder_->textNumbers(), (std::vector<int>{text::kResetModeFound, text::kDone}));
    EXPECT_EQ(show(1).at("address"), address);
}

TEST_F(FennickDialogTest, TheAddressDialogTakesOnlyAnAddressOfSevenCharactersOrMore) {
    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable(QStringLiteral("fennick"));
    ulvo::ui::Messages messages(strings);
    fennick::AddressDialog dialog(strings, messages);
    auto* edit = dialog.findChild<QLineEdit*>(ulvo::ui::controlName(control::kAddress));
    auto* ok = dialog.findChild<QPushButton*>(ulvo::ui::controlName(control::kUpgrade));
    EXPECT_EQ(edit->text(), fennick::kAddressPrefill);
    EXPECT_EQ(edit->maxLength(), 15);
    const struct {
        const char* text;
        bool enabled;
    } cases[] = {
        {"1.2.3.4", true},  {"1.2.3.", false},     {"10.0.0", false},          {"10.0.1.300", false},
        {"0.0.0.0", false}, {"255.255.255.255", false}, {"192.168.0.1", true}, {"a.b.c.d", false},
    };
    for (const auto& c : cases) {
        edit->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(ok->isEnabled(), c.enabled) << c.text;
    }
}

// Takes the help pages the desktop is asked to open.
class PageOpener : public QObject {
    Q_OBJECT
public:
    PageOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~PageOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    std::vector<std::string> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url.toLocalFile().toStdString()); }
};

// HELP opens the dialog's page, shipped with the program in the language of its texts.
TEST_F(FennickDialogTest, HelpOpensTheShippedPageInTheLanguageOfTheTexts) {
    const struct {
        uint32_t locale;
        const char* folder;
        const char* title;
    } cases[] = {{1033, "en", "<title>Firmware Upgrade Utility</title>"},
                 {1041, "ja", "<title>ファームウェア アップグレード ユーティリティ</title>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        startLab({.locale = static_cast<int>(c.locale)});
        open();
        PageOpener opener;
        QTest::mouseClick(control<QPushButton>(control::kHelp), Qt::LeftButton);
        const std::filesystem::path page =
            std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()).parent_path() / "share" /
            "ulvo" / "help" / "fennick" / c.folder / "U040FRM.html";
        EXPECT_EQ(opener.opened, std::vector<std::string>{page.string()});
        std::ifstream in(page);
        const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(html.find(std::string("<html lang=\"") + c.folder + "\">"), std::string::npos);
        EXPECT_NE(html.find(c.title), std::string::npos);
        EXPECT_TRUE(recorder_->shown.empty());
        TearDown();  // the dialog and the lab of this language end before the next one's

    }
}

TEST_F(FennickDialogTest, CancelAsksAndNoStays) {
    startLab();
    open();
    recorder_->answerNext(Answer::kNo);
    QTest::mouseClick(cancel(), Qt::LeftButton);
    EXPECT_EQ(recorder_->textNumbers(), std::vector<int>{text::kCancelQuestion});
    EXPECT_TRUE(dialog_->isVisible());
    recorder_->answerNext(Answer::kYes);
    QTest::mouseClick(cancel(), Qt::LeftButton);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(dialog_->result(), 0);
}

// Real boxes, each answered by Return on the widget that has its focus, where a key press
// on a display lands; on the way, the version question clicked Yes or not.
TEST_F(FennickDialogTest, ReturnAnswersNoToEveryQuestion) {
    startLab();
    const struct {
        const char* what;
        bool yesToVersion;
        std::vector<int> boxes;
    } cases[] = {
        {"Return on every box", false, {text::kFound, text::kImageNewer}},
        {"Yes to the version, Return on the confirmation", true, {text::kFound, text::kImageNewer, text::kConfirm}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        ulvo::ui::installQtResponder(*messages_);
        std::vector<int> seen;
        bool everyBoxFocused = true;
        QTimer presser;
        QObject::connect(&presser, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            int number = 0;
            for (int n : {text::kFound, text::kImageNewer, text::kConfirm}) {
                const std::string lead = strings_->text(n).substr(0, strings_->text(n).find("%s"));
                if (box->text().toStdString().rfind(lead, 0) == 0) number = n;
            }
            seen.push_back(number);
            if (number == text::kImageNewer && c.yesToVersion) {
                box->button(QMessageBox::Yes)->click();
                return;
            }
            QWidget* target = box->focusWidget();
            if (target == nullptr) {
                everyBoxFocused = false;
                target = box;
            }
            QTest::keyClick(target, Qt::Key_Return);
        });
        presser.start(20);
        upgradeAndWait();
        EXPECT_EQ(seen, c.boxes);
        EXPECT_TRUE(everyBoxFocused);
        EXPECT_FALSE(back_);
        EXPECT_EQ(exitCode_, 0);
        EXPECT_EQ(show(1).at("firmware"), "V3.80");
        EXPECT_EQ(show(1).at("firmwareBytes"), "0");
    }

    // CANCEL's question too.
    open();
    ulvo::ui::installQtResponder(*messages_);
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box->isVisible() && box->focusWidget() != nullptr) {
            QTest::keyClick(box->focusWidget(), Qt::Key_Return);
        }
    });
    presser.start(20);
    QTest::mouseClick(cancel(), Qt::LeftButton);
    EXPECT_TRUE(dialog_->isVisible());
}

// The program ends while the flow waits for the window: for the version question, or in the
// reset mode for the address dialog. The end neither hangs nor lets the flow write.
TEST_F(FennickDialogTest, EndingTheProgramWhileTheFlowWaitsForTheWindowDoesNotHang) {
    startLab();
    const struct {
        const char* what;
        const char* world;
        int lastBox;  // the last box answered before the flow turns to the window again
    } cases[] = {
        {"version question", "", text::kFound},
        {"address dialog", "resetMode=1", text::kResetModeFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.world != '\0') lab().ctl(std::string("ap set 1 ") + c.world);
        lab().ctl("snmp log 1 clear");
        open();
        // Should a call get through all the same, it ends the flow without a modal dialog.
        recorder_->answerQuestionsWith(Answer::kNo);
        int addressAsked = 0;
        dialog_->askAddress = [&addressAsked]() -> std::optional<std::string> {
            ++addressAsked;
            return std::nullopt;
        };
        QTest::mouseClick(upgrade(), Qt::LeftButton);
        const auto limit = std::chrono::steady_clock::now() + 60s;
        while ((shown().empty() || shown().back() != c.lastBox) && std::chrono::steady_clock::now() < limit) {
            // One pass at a time: a call the worker posts while it runs waits for the next.
            QApplication::processEvents();
            std::this_thread::sleep_for(2ms);
        }
        ASSERT_EQ(shown(), std::vector<int>{c.lastBox});
        // The window's thread takes no more events: the worker's next call waits on it.
        std::this_thread::sleep_for(500ms);

        std::mutex m;
        std::condition_variable cv;
        bool ended = false;
        std::thread watchdog([&] {
            std::unique_lock lock(m);
            if (!cv.wait_for(lock, 30s, [&] { return ended; })) {
                std::fprintf(stderr, "the end of the dialog hangs\n");
                std::_Exit(1);
            }
        });
        dialog_.reset();
        {
            const std::lock_guard lock(m);
            ended = true;
        }
        cv.notify_all();
        watchdog.join();

        EXPECT_EQ(shown(), std::vector<int>{c.lastBox});
        EXPECT_EQ(addressAsked, 0);
        EXPECT_EQ(show(1).at("firmware"), "V3.80");
        std::istringstream log(lab().ctl("snmp log 1"));
        for (std::string line; std::getline(log, line);) EXPECT_EQ(line.rfind("GET ", 0), 0u) << line;
        recorder_->clear();
    }
}

}  // namespace

#include "dialog_test.moc"
