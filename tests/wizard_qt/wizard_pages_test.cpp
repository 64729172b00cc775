// The shared pages' windows as a user meets them, against the lab: what the boxes take,
// SCAN through the wait dialog to the next page, the temporary address page and BACK,
// and the wait dialog's pause measured by the machine's clock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>

#include "platform/clock.h"
#include "platform/iphelper.h"
#include "tests/support/accessible_tree.h"
#include "tests/support/lab_test.h"
#include "tests/support/qt_typing.h"
#include "ui/message_recorder.h"
#include "ui/qt_text.h"
#include "wizard/core/helpers.h"
#include "wizard/core/qt_pages.h"

namespace ulvo::wizard {
namespace {

using namespace std::chrono_literals;

// One wizard run in a child process, with its own application and recorded boxes.
struct WizardRun {
    explicit WizardRun(const char* title = kCustomTitle)
        : context{strings, messages, libraries, machineStartFacts(title)} {}
    int argc = 1;
    char name[8] = "wizard";
    char* argv[2] = {name, nullptr};
    QApplication application{argc, argv};
    ui::StringTable strings = ui::loadStringTable(QStringLiteral("wizard"));
    ui::Messages messages{strings};
    ui::MessageRecorder recorder{messages};
    ApLibraries libraries{{KAVREL_LIBRARY, PELLIN_LIBRARY, DORVEX_LIBRARY}};
    WizardContext context;

    template <typename T>
    T* window(const char* objectName) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String(objectName) && widget->isVisible()) return qobject_cast<T*>(widget);
        }
        return nullptr;
    }
    QWidget* page(const char* objectName) { return window<QWidget>(objectName); }
    // The ID page, shown and active.
    QWidget* openIdPage() {
        context.showIdPage();
        QWidget* shown = page("APID");
        if (shown != nullptr) shown->activateWindow();
        return shown;
    }
    template <typename T>
    static T* control(QWidget* page, const char* name) {
        return page->findChild<T*>(QString::fromLatin1(name));
    }
    // Lets queued work run (deleted pages, the selection after a focus change).
    static void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
};

class WizardPages : public ulvo::test::LabTest {};

// A screen reader hears each box of the ID page by its label, in the machine's language.
TEST_F(WizardPages, TheIdPagesBoxesAreNamedByTheirLabels) {
    const struct Case {
        int locale;
        const char* id;
        const char* password;
    } cases[] = {{1033, "Access Point ID", "Setup Password"}, {1041, "アクセスポイント ID", "セットアップパスワード"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        startLab({.locale = c.locale});
        EXPECT_TRUE(ulvo::test::runInChild([&] {
            WizardRun run;
            run.context.showIdPage();
            QWidget* page = run.page("APID");
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(ulvo::test::unnamedControls(page), std::vector<std::string>{});
            const auto name = [&](const char* box) {
                return QAccessible::queryAccessibleInterface(WizardRun::control<QLineEdit>(page, box))
                    ->text(QAccessible::Name)
                    .toStdString();
            };
            EXPECT_EQ(name("Text1"), c.id);
            EXPECT_EQ(name("Text2"), c.password);
        }));
        lab_.reset();
    }
}

TEST_F(WizardPages, TheIdPageFiltersWhatIsTypedAndAsksBeforeItCloses) {
    startLab();
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        WizardRun run;
        run.context.showIdPage();
        QWidget* page = run.page("APID");
        ASSERT_NE(page, nullptr);
        auto* id = WizardRun::control<QLineEdit>(page, "Text1");
        auto* password = WizardRun::control<QLineEdit>(page, "Text2");
        auto* scan = WizardRun::control<QPushButton>(page, "ScanButton");
        EXPECT_EQ(id->text(), QStringLiteral("3a0b07"));
        EXPECT_EQ(password->text(), QStringLiteral("ravelk"));
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(scan->isEnabled());
        EXPECT_TRUE(WizardRun::control<QPushButton>(page, "HelpButton")->isVisible());
        // The panel behind the boxes: filled 171,183,186 inside a 0,106,138 border.
        const QImage panel = WizardRun::control<QWidget>(page, "Shape1")->grab().toImage();
        EXPECT_EQ(panel.pixelColor(panel.width() / 2, panel.height() / 2), QColor(171, 183, 186));
        EXPECT_EQ(panel.pixelColor(0, 0), QColor(0, 106, 138));
        EXPECT_EQ(panel.pixelColor(panel.width() - 1, panel.height() - 1), QColor(0, 106, 138));
        // Every control where the form places it, its twips at 15 a pixel (the captions left of
        // the colons are right-aligned up to them, so that a longer Japanese caption fits).
        const struct {
            const char* name;
            QRect place;  // an empty size: only where it starts
        } places[] = {
            {"Label1", {24, 20, 385, 37}},        {"Shape1", {16, 56, 401, 137}},
            {"Labelc", {192, 93, 0, 0}},          {"Text1", {224, 88, 121, 22}},
            {"Labeld", {192, 133, 0, 0}},         {"Text2", {224, 128, 121, 23}},
            {"Label3", {16, 200, 401, 81}},       {"HelpButton", {16, 302, 100, 29}},
            {"CancelButton", {218, 302, 100, 29}}, {"ScanButton", {318, 302, 100, 29}},
        };
        for (const auto& p : places) {
            const QRect shown = WizardRun::control<QWidget>(page, p.name)->geometry();
            EXPECT_EQ(p.place.isEmpty() ? QRect(shown.topLeft(), QSize(0, 0)) : shown, p.place) << p.name;
        }
        // The page's controls in the shared font of the language's strings.
        EXPECT_EQ(id->font().family(), QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(id->font().pointSize(), 10);

        id->clear();
        QTest::keyClicks(id, "AbG-3c ");
        EXPECT_EQ(id->text(), QStringLiteral("ab3c"));
        EXPECT_EQ(run.recorder.beeps, 3);
        EXPECT_FALSE(scan->isEnabled());
        QTest::keyClicks(id, "de.");
        EXPECT_TRUE(scan->isEnabled());  // an address
        QTest::keyClick(id, Qt::Key_Backspace);
        EXPECT_TRUE(scan->isEnabled());  // six characters
        QTest::keyClick(id, Qt::Key_Backspace);
        EXPECT_FALSE(scan->isEnabled());
        QTest::keyClick(id, Qt::Key_E);
        ASSERT_TRUE(scan->isEnabled());
        password->clear();
        EXPECT_FALSE(scan->isEnabled()) << "no setup password";
        QTest::keyClicks(password, "a b");
        EXPECT_EQ(password->text(), QStringLiteral("ab"));
        EXPECT_EQ(run.recorder.beeps, 4);
        EXPECT_TRUE(scan->isEnabled());

        run.recorder.answerNext(ui::Answer::kCancel);
        WizardRun::control<QPushButton>(page, "CancelButton")->click();
        EXPECT_TRUE(page->isVisible());
        page->close();  // the close box: asked again, and OK ends the program
        WizardRun::settle();
        EXPECT_EQ(run.recorder.textNumbers(), (std::vector<int>{2029, 2029}));
        EXPECT_TRUE(run.context.ended());
    }));
}

// On a Japanese machine every way into the ID page's boxes passes the code page's check:
// a paste of "ab¥" into the setup password (Windows-31J would write the yen sign as the
// backslash, a community that is not what the box shows) is refused whole with a beep, as
// the key is; "ab\\" itself comes in.
TEST_F(WizardPages, EveryWayIntoTheIdPageIsChecked) {
    ulvo::test::LabOptions japanese;
    japanese.locale = 1041;
    startLab(japanese);
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        WizardRun run;
        QWidget* page = run.openIdPage();
        ASSERT_NE(page, nullptr);
        for (const char* name : {"Text1", "Text2"}) {
            auto* box = WizardRun::control<QLineEdit>(page, name);
            for (const ulvo::test::WayIn way : ulvo::test::kWaysIn) {
                SCOPED_TRACE(std::string(name) + " " + ulvo::test::wayName(way));
                box->clear();
                run.recorder.clear();
                ulvo::test::bringIn(box, way, QStringLiteral("ab\u00A5"));
                EXPECT_EQ(box->text(), way == ulvo::test::WayIn::kTyped ? QStringLiteral("ab") : QString());
                EXPECT_EQ(run.recorder.beeps, 1);
            }
        }
        auto* password = WizardRun::control<QLineEdit>(page, "Text2");
        run.recorder.clear();
        ulvo::test::bringIn(password, ulvo::test::WayIn::kPasted, QStringLiteral("ab\\"));
        EXPECT_EQ(qobject_cast<IdPageWindow*>(page)->page().passwordText(), "ab\\");
        EXPECT_EQ(run.recorder.beeps, 0);
    }));
}

// Escape is CANCEL, with CANCEL's question, on the ID page and on the wait dialog of its
// SCAN: Cancel stays (the scan goes on to the next page), OK ends the program at once, and
// the page that waited shows nothing more.
TEST_F(WizardPages, EscapeIsCancelOnTheIdPageAndItsWaitDialog) {
    startLab();
    for (const ui::Answer answer : {ui::Answer::kCancel, ui::Answer::kOk}) {
        SCOPED_TRACE(static_cast<int>(answer));
        EXPECT_TRUE(ulvo::test::runInChild([&] {
            WizardRun run;
            QWidget* page = run.openIdPage();
            ASSERT_NE(page, nullptr);
            run.recorder.answerNext(ui::Answer::kCancel);
            QTest::keyClick(WizardRun::control<QLineEdit>(page, "Text2"), Qt::Key_Escape);
            EXPECT_EQ(run.recorder.textNumbers(), std::vector<int>{2029});
            EXPECT_TRUE(page->isVisible());

            bool waited = false;
            QTimer::singleShot(0, [&] {
                QWidget* wait = QApplication::activeModalWidget();
                if (wait == nullptr || wait->objectName() != QStringLiteral("WaitDialog")) return;
                waited = true;
                run.recorder.answerNext(answer);
                QTest::keyClick(wait, Qt::Key_Escape);
            });
            WizardRun::control<QPushButton>(page, "ScanButton")->click();
            WizardRun::settle();
            EXPECT_TRUE(waited);
            EXPECT_EQ(run.recorder.textNumbers(), (std::vector<int>{2029, 2029})) << "and no error box";
            EXPECT_EQ(run.context.ended(), answer == ui::Answer::kOk);
            EXPECT_EQ(run.page("SelectMode") != nullptr, answer == ui::Answer::kCancel);
        }));
    }
}

// Enter presses the button the page draws as its default: SCAN, unless Tab has put the
// focus on another button; a click leaves the focus where it was.
TEST_F(WizardPages, EnterOnTheIdPagePressesTheButtonDrawnAsDefault) {
    startLab();
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        WizardRun run;
        run.context.showIdPage();
        QWidget* page = run.page("APID");
        ASSERT_NE(page, nullptr);
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page));
        auto* password = WizardRun::control<QLineEdit>(page, "Text2");
        auto* scan = WizardRun::control<QPushButton>(page, "ScanButton");
        auto* cancel = WizardRun::control<QPushButton>(page, "CancelButton");
        auto* help = WizardRun::control<QPushButton>(page, "HelpButton");
        const auto drawnDefault = [&] {
            std::string drawn;
            for (QPushButton* b : {help, cancel, scan}) {
                if (b->isDefault()) drawn += b->objectName().toStdString() + " ";
            }
            return drawn;
        };
        ASSERT_TRUE(password->hasFocus());
        EXPECT_EQ(drawnDefault(), "ScanButton ");

        // CANCEL clicked and the question answered Cancel: the focus stays in the box.
        for (QPushButton* clicked : {cancel, help}) {
            SCOPED_TRACE(clicked->objectName().toStdString());
            if (clicked == cancel) run.recorder.answerNext(ui::Answer::kCancel);
            QTest::mouseClick(clicked, Qt::LeftButton);
            WizardRun::settle();
            EXPECT_TRUE(password->hasFocus());
            EXPECT_EQ(drawnDefault(), "ScanButton ");
        }
        EXPECT_EQ(run.recorder.textNumbers(), std::vector<int>{2029});
        EXPECT_EQ(run.recorder.beeps, 1) << "HELP";

        // Tab onto a button draws it as the default, and Enter presses that one.
        cancel->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(drawnDefault(), "CancelButton ");
        run.recorder.answerNext(ui::Answer::kCancel);
        QTest::keyClick(cancel, Qt::Key_Return);
        WizardRun::settle();
        EXPECT_EQ(run.recorder.textNumbers(), (std::vector<int>{2029, 2029}));
        help->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(drawnDefault(), "HelpButton ");
        QTest::keyClick(help, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(run.recorder.beeps, 2);

        // Back in a box, SCAN is drawn and pressed again.
        password->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(drawnDefault(), "ScanButton ");
        QTest::keyClick(password, Qt::Key_Return);
        WizardRun::settle();
        EXPECT_EQ(run.page("APID"), nullptr);
        EXPECT_NE(run.page("SelectMode"), nullptr);
        EXPECT_EQ(run.recorder.textNumbers().size(), 2u);
    }));
}

TEST_F(WizardPages, TheBasicWizardsIdPageTakesAStationIdOnly) {
    startLab();
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        WizardRun run(kBasicTitle);
        run.context.showIdPage();
        QWidget* page = run.page("APID");
        ASSERT_NE(page, nullptr);
        auto* id = WizardRun::control<QLineEdit>(page, "Text1");
        auto* scan = WizardRun::control<QPushButton>(page, "ScanButton");
        EXPECT_FALSE(WizardRun::control<QPushButton>(page, "HelpButton")->isVisible());
        EXPECT_FALSE(WizardRun::control<QLabel>(page, "Label3")->text().contains(QStringLiteral("IP Address")));
        EXPECT_EQ(id->maxLength(), 6);

        id->clear();
        QTest::keyClicks(id, "3a.0B07x");
        EXPECT_EQ(id->text(), QStringLiteral("3a0b07"));
        EXPECT_EQ(run.recorder.beeps, 2) << "the point and the x";
        EXPECT_TRUE(scan->isEnabled());
        id->selectAll();
        id->insert(QStringLiteral("zzzzzz"));  // a paste passes no filter
        EXPECT_FALSE(scan->isEnabled());
        id->selectAll();
        id->insert(QStringLiteral("3A0B07"));
        EXPECT_TRUE(scan->isEnabled());

        scan->click();
        WizardRun::settle();
        EXPECT_EQ(run.page("APID"), nullptr);
        EXPECT_NE(run.page("SelectMode"), nullptr);
        EXPECT_EQ(run.context.data.ApId, "3a0b07");
    }));
}

TEST_F(WizardPages, ScanLeadsThroughTheWaitDialogToTheNextPage) {
    startLab();
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        WizardRun run;
        run.context.showIdPage();
        WizardRun::control<QPushButton>(run.page("APID"), "ScanButton")->click();
        WizardRun::settle();
        EXPECT_EQ(run.page("APID"), nullptr);
        ASSERT_NE(run.page("SelectMode"), nullptr);
        EXPECT_TRUE(run.recorder.shown.empty()) << "the page moved on without asking";
        EXPECT_EQ(run.context.data.NetworkName, "3a0b07");
    }));
}

TEST_F(WizardPages, TheTemporaryAddressPageProposesChecksAndGoesBack) {
    startLab();
    std::vector<plat::iphlp::AdapterConfig> adapters;
    ASSERT_TRUE(plat::iphlp::readAdapterConfig(&adapters));
    for (plat::iphlp::AdapterConfig& adapter : adapters) {
        if (adapter.description.find("Card") == std::string::npos) continue;
        adapter.dhcp = false;
        adapter.addresses = {{lab().address(200), "255.255.255.128"}};
    }
    ASSERT_TRUE(plat::iphlp::writeAdapterConfig(adapters));
    lab().ctl("mgmt fault 1 flags 1");
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        WizardRun run;
        run.context.showIdPage();
        // Enter in a box presses the page's default button, SCAN.
        QTest::keyClick(WizardRun::control<QLineEdit>(run.page("APID"), "Text2"), Qt::Key_Return);
        WizardRun::settle();
        QWidget* page = run.page("ChangeIP");
        ASSERT_NE(page, nullptr);
        QLineEdit* boxes[4];
        for (int i = 0; i < 4; ++i) {
            boxes[i] = WizardRun::control<QLineEdit>(page, QStringLiteral("Text1(%1)").arg(i).toLatin1().constData());
        }
        EXPECT_EQ(boxes[3]->text(), QStringLiteral("201"));
        // One frame behind the four borderless boxes and the dots between them: a grey border
        // around white, the boxes in order from left to right inside it.
        auto* frame = WizardRun::control<QWidget>(page, "Label4(0)");
        ASSERT_NE(frame, nullptr);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(boxes[i]->hasFrame()) << i;
            EXPECT_TRUE(frame->geometry().contains(boxes[i]->geometry())) << i;
            if (i > 0) EXPECT_GT(boxes[i]->x(), boxes[i - 1]->geometry().right()) << i;
        }
        EXPECT_LT(page->children().indexOf(frame), page->children().indexOf(boxes[0])) << "the frame lies behind";
        const QImage framed = page->grab(frame->geometry()).toImage();
        EXPECT_EQ(framed.pixelColor(0, framed.height() / 2), QColor(128, 128, 128)) << "the border";
        EXPECT_EQ(framed.pixelColor(2, framed.height() / 2), QColor(Qt::white)) << "the fill";
        for (int dot = 1; dot <= 3; ++dot) {
            auto* label = WizardRun::control<QLabel>(page, QStringLiteral("Label4(%1)").arg(dot).toLatin1().constData());
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QStringLiteral("."));
            EXPECT_GT(label->x(), boxes[dot - 1]->geometry().right() - 1) << dot;
            EXPECT_LT(label->geometry().right(), boxes[dot]->x() + 1) << dot;
            const QPoint inside = label->geometry().topLeft() - frame->geometry().topLeft() + QPoint(1, 1);
            EXPECT_EQ(framed.pixelColor(inside), QColor(Qt::white)) << dot;
        }
        auto* ok = WizardRun::control<QPushButton>(page, "ChangeIPButton");
        EXPECT_TRUE(ok->isEnabled());

        boxes[2]->setFocus();
        WizardRun::settle();
        boxes[2]->selectAll();
        QTest::keyClicks(boxes[2], "300");  // out of range: the last text it took comes back
        EXPECT_EQ(boxes[2]->text(), QStringLiteral("30"));
        EXPECT_EQ(run.recorder.beeps, 1);
        boxes[3]->setFocus();
        boxes[3]->selectAll();
        QTest::keyClick(boxes[3], Qt::Key_Delete);
        EXPECT_FALSE(ok->isEnabled());
        QTest::keyClicks(boxes[3], "0");  // refused in the last box
        EXPECT_EQ(boxes[3]->text(), QString());
        QTest::keyClicks(boxes[3], "12");
        EXPECT_TRUE(ok->isEnabled());
        boxes[0]->setFocus();
        boxes[0]->setCursorPosition(3);
        QTest::keyClick(boxes[0], Qt::Key_Right);
        EXPECT_TRUE(boxes[1]->hasFocus());
        EXPECT_EQ(run.recorder.beeps, 2);
        EXPECT_TRUE(run.recorder.shown.empty());

        // HELP clicked leaves the focus in the box, and OK stays the default drawn.
        QTest::mouseClick(WizardRun::control<QPushButton>(page, "HelpButton"), Qt::LeftButton);
        EXPECT_EQ(run.recorder.beeps, 3);
        EXPECT_TRUE(boxes[1]->hasFocus());
        EXPECT_TRUE(ok->isDefault());

        // Enter presses OK; the PC's own address is refused with its box.
        const IpOctets pc = IpStringToArray(lab().address(200));
        for (int i = 0; i < 4; ++i) boxes[i]->setText(QString::number(pc[i]));
        QTest::keyClick(boxes[1], Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(run.recorder.textNumbers(), std::vector<int>{2038});
        EXPECT_EQ(run.recorder.beeps, 3) << "Enter is no character of the box";

        WizardRun::control<QPushButton>(page, "CancelButton")->click();  // BACK: the wizard starts over
        WizardRun::settle();
        EXPECT_EQ(run.page("ChangeIP"), nullptr);
        EXPECT_NE(run.page("APID"), nullptr);
        EXPECT_EQ(run.recorder.shown.size(), 1u);
    }));
}

TEST_F(WizardPages, TheExitPauseLastsFifteenTicksOfTheMachinesClock) {
    startLab();
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        WizardRun run;
        run.context.data.CurrentOperation = OperationKind::ExitPause;
        WaitDialog dialog(run.context, nullptr);
        dialog.show();
        EXPECT_EQ(dialog.operation().picture(), kClosingPicture);
        for (int tick = 1; tick <= 15; ++tick) {
            EXPECT_FALSE(dialog.operation().finished()) << tick;
            plat::moveClock(100ms);
            ui::ClockTimer::fireDue();
        }
        EXPECT_TRUE(dialog.operation().finished());
        EXPECT_EQ(dialog.operation().picture(), kClosingPicture);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }));
}

}  // namespace
}  // namespace ulvo::wizard
