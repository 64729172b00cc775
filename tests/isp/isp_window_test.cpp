// The list window and the dialog as the user meets them: what they draw, the keys and
// clicks, and how the panel opens and ends them.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "panel/isp/isp_dialog_view.h"
#include "panel/isp/isp_windows.h"
#include "tests/isp/isp_fixture.h"
#include "tests/support/accessible_tree.h"
#include "tests/support/qt_input.h"
#include "tests/support/machine_locale.h"
#include "tests/support/qt_typing.h"
#include "ui/dialog_support.h"
#include "ui/program_images.h"

namespace {

using namespace isptest;
using ulvo::test::doubleClick;
using ulvo::test::waitForFocus;

// Looks up the child that ulvo::ui::controlName gives for the id. EXPECT_NE records a failure
// naming the id but does not stop the test, so a missing control still comes back as nullptr.
template <typename W>
W* control(QWidget* dialog, int id) {
    W* widget = dialog->findChild<W*>(ulvo::ui::controlName(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

// Finds the middle of a region of the list window by integer halving. For example, left 10 and
// right 21 give x 15. Region numbers index regions(), and the rows run from kRegionFirstRow to
// kRegionLastRow.
QPoint centre(int region) {
    const Rect& r = regions()[region];
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

class IspWindowTest : public IspTest {
protected:
    // Runs body on the dialog the window shows once the event loop runs it.
    static void whenDialogShows(IspListWindow* window, std::function<void(IspDialogView&)> body) {
        // With window as the context object, Qt drops the queued call if the window is deleted
        // first. The zero delay queues body until control reaches an event loop, which here is the
        // one the dialog runs while the opening click is still being handled.
        QTimer::singleShot(0, window, [window, body] {
            IspDialogView* dialog = window->runningDialog();
            // ASSERT_NE inside this void lambda only returns from the lambda, and the failure is
            // still recorded for the test.
            ASSERT_NE(dialog, nullptr);
            body(*dialog);
            // Cancelling a dialog that body left open ends its loop, so the click or double click
            // that opened it returns and the test goes on.
            if (dialog->isVisible()) dialog->done(kResultCancel);
        });
    }

    // The pointer onto a point of the window, as the display reports a move there.
    static void pointTo(IspListWindow* window, QPoint at) { QTest::mouseMove(window->windowHandle(), at); }

    // The windows are built after the base SetUp because they take the fixture's panel, strings,
    // messages and folder. IspHooks{} gives them no hooks.
    void SetUp() override {
        IspTest::SetUp();
        windows = std::make_unique<IspWindows>(panel, strings, messages, IspHooks{}, folder);
    }
    void TearDown() override {
        // Resetting first destroys the windows while the fixture objects they were built from
        // still exist.
        windows.reset();
        IspTest::TearDown();
    }

    std::unique_ptr<IspWindows> windows;
};

// Every hot region and every selected row the test sets is combined, so the pictures collected
// cover each state the loop can reach. Each picture must exist among the program's images at the
// size of the rect it is painted in.
TEST_F(IspWindowTest, EveryPictureTheWindowDrawsWasGeneratedAtItsSize) {
    writeEntries(2);
    panel.currentIsp = 0;
    IspListWindow* window = windows->openListWindow(10, 10);
    CISPListFrm& list = window->list();
    std::vector<PicturePaint> drawn;
    for (int hot : {int{kNoRegion}, int{kRegionHelp}, int{kRegionClose}, 7, 8, int{kRegionSelect}, int{kRegionAdd},
                    int{kRegionDelete}}) {
        for (int selected : {0, 7, 8}) {
            list.hotRegion = hot;
            list.selectedRegion = selected;
            // pictures() reflects the hot and selected regions just set, so each combination adds
            // its own set.
            for (const PicturePaint& p : list.pictures()) drawn.push_back(p);
        }
    }
    for (const PicturePaint& p : drawn) {
        const QImage image = ulvo::ui::programImage(QStringLiteral("wlumora-isp"), p.picture);
        ASSERT_FALSE(image.isNull()) << p.picture;
        // The background is exempt from the size check, though it must still exist.
        if (p.picture != picture::kBackground) {
            EXPECT_EQ(image.size(), QSize(p.rect.width(), p.rect.height())) << p.picture;
        }
    }
    // grab() paints the window in the state the loop left: Delete hot and region 8 selected.
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(180, 95));
    // The centre of Add must differ from a pixel near the bottom-left corner, which shows that a
    // picture really covers the button.
    EXPECT_NE(shot.pixelColor(centre(kRegionAdd)), shot.pixelColor(3, 90)) << "the Add button is drawn";
    // Each picture lies at its region from its first pixel: where it is opaque the window
    // shows it as it is. A row's name is drawn over its picture, so rows with a name are left
    // out.
    int opaque = 0;
    // These are the pictures for that same final state, matching what grab() painted.
    for (const PicturePaint& p : list.pictures()) {
        // Finds the row region whose top-left corner equals the picture's. When none does, the
        // search returns the end position one past kRegionLastRow.
        const auto row = std::find_if(regions().begin() + kRegionFirstRow, regions().begin() + kRegionLastRow + 1,
                                      [&](const Rect& r) { return r.left == p.rect.left && r.top == p.rect.top; });
        // The background is skipped, and so is a row whose entry has a name. A row's entry index
        // is its region index minus kRegionFirstRow. With writeEntries(2), the two named rows are
        // skipped and only the empty rows are compared.
        if (p.picture == picture::kBackground ||
            (row != regions().begin() + kRegionLastRow + 1 &&
             !list.entryName(static_cast<int>(row - regions().begin()) - kRegionFirstRow).empty())) {
            continue;
        }
        const QImage image = ulvo::ui::programImage(QStringLiteral("wlumora-isp"), p.picture);
        int wrong = 0;
        for (int y = 0; y < p.rect.height(); ++y) {
            for (int x = 0; x < p.rect.width(); ++x) {
                // Only fully opaque pixels must match exactly. Any other alpha is blended with
                // whatever lies beneath.
                if (qAlpha(image.pixel(x, y)) != 255) continue;  // blended with what lies below
                ++opaque;
                // The bool comparison adds 0 or 1 to the count of mismatching pixels.
                wrong += shot.pixel(p.rect.left + x, p.rect.top + y) != image.pixel(x, y);
            }
        }
        EXPECT_EQ(wrong, 0) << p.picture;
    }
    // This guards against a comparison that passes because it checked almost nothing.
    EXPECT_GT(opaque, 1000) << "the pictures' opaque pixels are compared";
}

TEST_F(IspWindowTest, AddOpensANewEntryThatSaveStores) {
    writeEntries(1);
    IspListWindow* window = windows->openListWindow(10, 10);
    // Opening the window records it on the panel, both as the open flag and as the panel's list
    // pointer.
    EXPECT_TRUE(panel.ispListOpen);
    EXPECT_EQ(windows->openListWindow(50, 50), window) << "an open window is left as it is";
    EXPECT_EQ(panel.ispList, &window->list());

    // The check is queued before the click, because the click does not return until the dialog has
    // ended.
    whenDialogShows(window, [&](IspDialogView& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "New Connection");
        auto* connect = control<QPushButton>(&dialog, control::kConnect);
        auto* save = control<QPushButton>(&dialog, control::kSave);
        EXPECT_FALSE(save->isEnabled());
        EXPECT_FALSE(connect->isEnabled());
        QTest::keyClicks(control<QLineEdit>(&dialog, control::kName), "home");
        auto* phone = control<QLineEdit>(&dialog, control::kPhone1);
        phone->setFocus();
        // The letter is refused in the phone field: the field keeps "12", the caret stays after
        // the digits, and one beep is counted.
        QTest::keyClicks(phone, "12a");
        EXPECT_EQ(phone->text(), "12");
        EXPECT_EQ(phone->cursorPosition(), 2);
        EXPECT_EQ(boxes.beeps, 1);
        QTest::keyClicks(control<QLineEdit>(&dialog, control::kPassword), "pw");
        control<QCheckBox>(&dialog, control::kSavePassword)->setChecked(true);
        // Save turns on only after the fields change, while Connect needs just the name and the
        // first number.
        EXPECT_TRUE(save->isEnabled());
        EXPECT_TRUE(connect->isEnabled()) << "a name and a first number are enough to dial";
        // Clicking Save ends the dialog from inside the queued body, so whenDialogShows has
        // nothing left to cancel.
        save->click();
    });
    // This click on Add runs the whole dialog above before it returns.
    QTest::mouseClick(window, Qt::LeftButton, {}, centre(kRegionAdd));
    EXPECT_EQ(window->runningDialog(), nullptr);
    EXPECT_FALSE(window->list().dialogOpen());
    // One entry was written before the test, and Save adds the second.
    ASSERT_EQ(window->list().list.count, 2);
    // The stored list holds the new entry with the typed name and number, and the password is kept
    // in its sealed form rather than as typed.
    EXPECT_EQ(openedFile(readBytes(listFile())),
              fileOf({"isp0", "user0", "", "5550", "7770", "home", "", "<sealed:pw>", "12", ""}, '2'));
}

// Every visible text of the dialog comes from the table by number, so the Japanese table
// names each control, the buttons included.
TEST_F(IspWindowTest, TheDialogShowsEveryTextInTheTablesLanguage) {
    // The Japanese table is built directly, so only this view uses it. The windows keep the
    // fixture's strings.
    const ulvo::ui::StringTable japanese = paneltest::panelTable(ulvo::ui::Language::kJapanese);
    IspListWindow* window = windows->openListWindow(10, 10);
    // The expected caption below is the table's text for a new connection.
    IspDialog dialog(window->list(), true, 0, {});
    IspDialogView view(dialog, japanese, window);
    EXPECT_EQ(view.windowTitle(), QString::fromUtf8("新しい接続"));
    const struct {
        int control;
        const char* text;
    } cases[] = {
        {control::kNameLabel, "ISP 名"},          {control::kUserLabel, "ユーザー名"},
        {control::kPasswordLabel, "パスワード"},  {control::kSavePassword, "パスワードを保存する"},
        {control::kPhone1Label, "電話番号1"},     {control::kPhone2Label, "電話番号2"},
        {control::kConnect, "接続"},              {control::kSave, "保存"},
        {control::kCancel, "キャンセル"},
    };
    for (const auto& c : cases) {
        QWidget* widget = view.findChild<QWidget*>(ulvo::ui::controlName(c.control));
        ASSERT_NE(widget, nullptr) << c.control;
        // Labels give their text through QLabel. The check box and push buttons give it through
        // QAbstractButton.
        const QString shown = qobject_cast<QLabel*>(widget) != nullptr ? qobject_cast<QLabel*>(widget)->text()
                                                                       : qobject_cast<QAbstractButton*>(widget)->text();
        EXPECT_EQ(shown, QString::fromUtf8(c.text)) << c.control;
    }

    // Each label stands left of its field on its row; "Save Password" under the password,
    // in the fields' column.
    view.layout()->activate();
    const auto at = [&](int id) { return view.findChild<QWidget*>(ulvo::ui::controlName(id))->geometry(); };
    const std::pair<int, int> rows[] = {{control::kNameLabel, control::kName},
                                        {control::kUserLabel, control::kUser},
                                        {control::kPasswordLabel, control::kPassword},
                                        {control::kPhone1Label, control::kPhone1},
                                        {control::kPhone2Label, control::kPhone2}};
    for (auto [label, edit] : rows) {
        EXPECT_LT(at(label).right(), at(edit).left()) << label;
        // The edit must span the height at the label's vertical centre, which places the label on
        // the edit's row.
        EXPECT_TRUE(at(edit).contains(at(edit).left(), at(label).center().y())) << label;
        EXPECT_EQ(at(edit).left(), at(control::kName).left()) << edit;
    }
    EXPECT_EQ(at(control::kSavePassword).left(), at(control::kPassword).left());
    view.show();
    // Once shown, the dialog's minimum and maximum sizes are equal, so it cannot be resized.
    EXPECT_EQ(view.minimumSize(), view.maximumSize()) << "the dialog keeps its size";
    EXPECT_GT(at(control::kSavePassword).top(), at(control::kPassword).bottom());
    EXPECT_LT(at(control::kSavePassword).bottom(), at(control::kPhone1).top());
}

// On a Japanese machine each box of the dialog refuses a look-alike by every way in.
TEST_F(IspWindowTest, EveryBoxOfTheDialogIsChecked) {
    // MachineLocale holds the machine locale for the lifetime of this object only.
    const ulvo::test::MachineLocale japanese(1041);
    const ulvo::ui::StringTable english = paneltest::panelTable(ulvo::ui::Language::kEnglish);
    IspListWindow* window = windows->openListWindow(10, 10);
    IspDialog dialog(window->list(), true, 0, {});
    IspDialogView view(dialog, english, window);
    view.show();
    // The helper returns how many boxes it checked. Five matches the five edit fields laid out in
    // the previous test.
    EXPECT_EQ(ulvo::test::expectEveryBoxRefusesLookAlikes(&view), 5);
}

TEST_F(IspWindowTest, ADoubleClickEditsTheRowAndEscapeCancels) {
    // Both entries are written with a stored password, which the dialog shows masked and with Save
    // Password ticked.
    writeEntries(2, "stored");
    IspListWindow* window = windows->openListWindow(10, 10);
    whenDialogShows(window, [&](IspDialogView& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "isp1") << "the English caption is the name alone";
        EXPECT_EQ(control<QLineEdit>(&dialog, control::kPassword)->text(), "**********");
        EXPECT_TRUE(control<QCheckBox>(&dialog, control::kSavePassword)->isChecked());
        // Nothing has been edited yet, so Save stays off, while the stored number already allows
        // Connect.
        EXPECT_FALSE(control<QPushButton>(&dialog, control::kSave)->isEnabled());
        EXPECT_TRUE(control<QPushButton>(&dialog, control::kConnect)->isEnabled());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), kResultCancel);
    });
    // Region 8 is the second row, and the caption shows it holds isp1.
    doubleClick(window, centre(8));
    EXPECT_EQ(window->list().selectedRegion, 8);
    // The fixture's view records no dialog, so the window ran the dialog through its own view.
    EXPECT_EQ(view.dialogs.size(), 0u) << "the window's own view ran it";
}

TEST_F(IspWindowTest, TheCloseButtonClosesTheWindowAndThePanelForgetsIt) {
    IspListWindow* window = windows->openListWindow(10, 10);
    // The QPointer becomes null when the window is deleted, which shows that closing deletes it.
    QPointer<IspListWindow> watched = window;
    // The mouse passing over a button with no button held lights it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::mouseMove(window->windowHandle(), centre(kRegionHelp));
    EXPECT_EQ(window->list().hotRegion, kRegionHelp);
    const std::vector<PicturePaint> lit = window->list().pictures();
    EXPECT_TRUE(std::any_of(lit.begin(), lit.end(), [](const PicturePaint& p) { return p.picture == picture::kHelpHot; }));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre(kRegionClose));
    // The panel forgets the list as soon as Close is clicked, while the window itself is only
    // queued for deletion.
    EXPECT_FALSE(panel.ispListOpen);
    // The panel opens the list again before the closed window has gone.
    IspListWindow* next = windows->openListWindow(10, 10);
    EXPECT_NE(next, window);
    // sendPostedEvents() does not deliver deferred deletes by itself, so the second call with
    // DeferredDelete is needed to actually delete the closed window.
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    // The old window's deletion leaves alone the state the new window set on the panel.
    EXPECT_TRUE(panel.ispListOpen);
    EXPECT_EQ(panel.ispList, &next->list());

    QTest::mouseClick(next, Qt::LeftButton, {}, centre(kRegionClose));
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With no other window open, closing this one clears the panel's flag, the panel's list
    // pointer and the windows' own pointer.
    EXPECT_FALSE(panel.ispListOpen);
    EXPECT_EQ(panel.ispList, nullptr);
    EXPECT_EQ(windows->listWindow(), nullptr);
}

// The window holds the mouse while the pointer lies on one of its buttons. It lets go before
// a dialog or a box opens over it, or their clicks would come to the list; and when it loses
// the pointer, the focus or its place on the screen, or the tray's clicks would.
TEST_F(IspWindowTest, TheWindowLetsGoOfTheMouseBeforeADialogOpensAndWhenItLosesThePointer) {
    writeEntries(2);
    // This widget is passed to openListWindow as the list window's parent.
    QWidget panelWindow;  // owns the list, as the panel does
    panelWindow.resize(60, 40);
    panelWindow.move(300, 200);
    panelWindow.show();
    IspListWindow* window = windows->openListWindow(10, 10, &panelWindow);
    ASSERT_TRUE(waitForFocus(window));
    const auto hover = [&](int region) {
        // Moving one pixel aside first means the move to the centre is a real change of position,
        // even if the pointer was already there.
        pointTo(window, centre(region) + QPoint(1, 0));
        pointTo(window, centre(region));
        return QWidget::mouseGrabber();
    };

    std::vector<QWidget*> grabberAtBox;
    // The responder records who holds the mouse whenever a message box is asked. Answering No
    // keeps Delete from removing the entry.
    messages.setResponder([&](const ulvo::ui::MessageRequest&) {
        grabberAtBox.push_back(QWidget::mouseGrabber());
        return ulvo::ui::Answer::kNo;
    });
    const struct Opens {
        const char* name;
        int region;
        int selected;
        bool dialog;
    } opens[] = {
        {"Add", kRegionAdd, 0, true},
        {"Select", kRegionSelect, 7, true},
        {"Delete's question", kRegionDelete, 8, false},
    };
    // Select acts on row 7 and Delete on row 8, both rows that hold written entries.
    for (const Opens& c : opens) {
        ASSERT_TRUE(waitForFocus(window)) << c.name;
        window->list().selectedRegion = c.selected;
        ASSERT_EQ(hover(c.region), window) << c.name;
        // The value starts as the window, so a dialog that never showed leaves it there and the
        // check fails.
        QWidget* grabberAtDialog = window;
        if (c.dialog) {
            whenDialogShows(window, [&](IspDialogView&) { grabberAtDialog = QWidget::mouseGrabber(); });
        }
        grabberAtBox.clear();
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(c.region));
        if (c.dialog) {
            EXPECT_EQ(grabberAtDialog, nullptr) << c.name;
        }
        // Cases that open a dialog must ask no box. Delete must ask exactly one box, with nothing
        // holding the mouse at that moment.
        EXPECT_EQ(grabberAtBox, std::vector<QWidget*>(c.dialog ? 0 : 1, nullptr)) << c.name;
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << c.name << ": let go after it, too";
    }
    ASSERT_TRUE(waitForFocus(window));
    // Region 9 is the third row, which is empty after writeEntries(2).
    doubleClick(window, centre(9));  // onto the empty row: nothing opens
    ASSERT_EQ(hover(8), window);
    QWidget* grabberAtDialog = window;
    whenDialogShows(window, [&](IspDialogView&) { grabberAtDialog = QWidget::mouseGrabber(); });
    doubleClick(window, centre(8));
    EXPECT_EQ(grabberAtDialog, nullptr) << "a double click on a row";

    QWidget other;
    other.resize(40, 30);
    other.move(400, 300);
    const struct Loses {
        const char* name;
        std::function<void()> take;
    } losses[] = {
        {"the pointer leaves it",
         [&] {
             // The Leave event is sent straight to the window, as if the pointer had left it.
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(window, &leave);
         }},
        {"another window takes the focus",
         [&] {
             other.show();
             other.activateWindow();
             ASSERT_TRUE(waitForFocus(&other));
         }},
        {"the panel takes the focus",
         [&] {
             panelWindow.activateWindow();
             ASSERT_TRUE(waitForFocus(&panelWindow));
         }},
        {"the panel hides it", [&] { windows->hideWindow(); }},
    };
    for (const Loses& c : losses) {
        // showWindow brings the window back after the last case hid it, and does nothing harmful
        // for the cases before.
        windows->showWindow();
        window->activateWindow();
        ASSERT_TRUE(waitForFocus(window)) << c.name;
        ASSERT_EQ(hover(kRegionAdd), window) << c.name;
        c.take();
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << c.name;
        // Letting go also clears the hot region, so no button is left drawn lit.
        EXPECT_EQ(window->list().hotRegion, kNoRegion) << c.name << ": no button stays lit";
    }
}

// A double click on a button presses it once: its second click is no press.
TEST_F(IspWindowTest, ADoubleClickOnAButtonActsOnce) {
    std::vector<std::string> helpPages;
    // The first hook records each help topic that is asked for, and the second hook is left empty.
    IspWindows helping(panel, strings, messages,
                       IspHooks{[&](const std::string& topic) { helpPages.push_back(topic); }, {}}, folder);
    IspListWindow* window = helping.openListWindow(10, 10);
    doubleClick(window, centre(kRegionHelp));
    // Exactly one topic must be recorded, so the double click's second click pressed nothing.
    EXPECT_EQ(helpPages, std::vector<std::string>{"T081ADD.html"});
}

TEST_F(IspWindowTest, TheTitleDragsTheWindowAndPressesNothing) {
    IspListWindow* window = windows->openListWindow(10, 10);
    // Painting the title makes it the window's grip.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Processing events lets the first paint happen, and that paint is what makes the title the
    // grip.
    QApplication::processEvents();
    const QPoint start = window->pos();
    const QPoint grip = centre(kRegionTitle);
    QTest::mousePress(window, Qt::LeftButton, {}, grip);
    QTest::mouseMove(window, grip + QPoint(25, 17));
    // The release uses the same window coordinates as the press, because the window itself has
    // moved with the drag.
    QTest::mouseRelease(window, Qt::LeftButton, {}, grip);
    EXPECT_EQ(window->pos(), start + QPoint(25, 17));
    // Dragging the title leaves no button pressed.
    EXPECT_EQ(window->list().pressedRegion, kNoRegion);
}

TEST_F(IspWindowTest, TheMenusHolderRunsTheDialogThatThePanelCanEnd) {
    writeEntries(1);
    // The holder is not tied to a list window, so it loads and runs dialogs on its own.
    std::unique_ptr<wlumora::IspListLink> holder = windows->makeListHolder();
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(holder->hasWindow());
    holder->load();
    EXPECT_EQ(holder->entryCount(), 1);
    EXPECT_EQ(holder->entryName(0), "isp0");
    // Selecting the first row makes runDialog(false, 0) open that entry, whose name field shows
    // isp0.
    holder->setSelectedRegion(kRegionFirstRow);
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(control<QLineEdit>(dialog, control::kName)->text(), "isp0");
        // endDialog ends the running dialog from outside with this result, and runDialog returns
        // that result.
        holder->endDialog(kResultEnded);
    });
    EXPECT_EQ(holder->runDialog(false, 0), kResultEnded);

    // A position outside the list runs no dialog (one that ran anyway is cancelled at once).
    const auto runAt = [&](bool isNew, int position) {
        // A queued cancel catches a dialog that opens anyway, so the test cannot hang.
        // processEvents then runs the timer if no dialog used it, so it does not carry into the
        // next call.
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->done(kResultCancel);
        });
        const int result = holder->runDialog(isNew, position);
        QApplication::processEvents();
        return result;
    };
    // -1 and kIspCount lie one below and one past the valid positions 0 to kIspCount-1.
    for (int position : {-1, kIspCount}) {
        EXPECT_EQ(runAt(false, position), -1) << position;
        EXPECT_EQ(runAt(true, position), -1) << position;
    }
}

}  // namespace

namespace {

// A screen reader hears the list's entries by their names with their states (the one in
// use, the stored ones, the free ones) and its buttons; pressing Add as a reader presses it
// opens the dialog as a click does.
TEST_F(IspWindowTest, TheListGivesItsEntriesAndButtonsToAScreenReader) {
    writeEntries(2);
    // With currentIsp set to 1, the second entry reads as "In use" and the first as "Stored".
    panel.currentIsp = 1;
    IspListWindow* window = windows->openListWindow(10, 10);
    window->show();
    std::vector<ulvo::test::AccessibleNode> tree = ulvo::test::accessibleTree(window);
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(tree.front().name, "ISP List");
    // The first node is the window itself. After it is removed, the entries come first and then
    // the buttons.
    tree.erase(tree.begin());
    const struct Item {
        QAccessible::Role role;
        const char* name;
        const char* value;
    } expected[] = {
        {QAccessible::ListItem, "isp0", "Stored"}, {QAccessible::ListItem, "isp1", "In use"},
        {QAccessible::ListItem, "", "Empty"},      {QAccessible::ListItem, "", "Empty"},
        {QAccessible::PushButton, "Select", ""},   {QAccessible::PushButton, "Add", ""},
        {QAccessible::PushButton, "Delete", ""},   {QAccessible::PushButton, "Help", ""},
        {QAccessible::PushButton, "Close", ""},
    };
    ASSERT_EQ(tree.size(), std::size(expected));
    for (size_t i = 0; i < tree.size(); ++i) {
        EXPECT_EQ(tree[i].role, expected[i].role) << i;
        EXPECT_EQ(tree[i].name, expected[i].name) << i;
        EXPECT_EQ(tree[i].value, expected[i].value) << i;
    }
    bool opened = false;
    whenDialogShows(window, [&](IspDialogView&) { opened = true; });
    // Index 5 is Add: rows 0 to 3, then Select at 4. Its press action must open the dialog.
    tree[5].iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(opened) << "Add opens the dialog";
}

}  // namespace
