// The settings dialog and the send confirmation as the user meets them.
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "panel/share/vendelo_dialogs.h"
#include "tests/share/share_fixture.h"
#include "ui/dialog_support.h"
#include "ui/qt_text.h"

namespace wlumora::share {
namespace {

// Looks up the child whose object name comes from controlName(id); when no child of type W has
// that name, a test failure is recorded with the id.
template <typename W>
W* find(QWidget* dialog, int id) {
    W* w = dialog->findChild<W*>(ulvo::ui::controlName(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// Each process gets its own temporary root, named by its process id; the place uses root as the
// program folder and root/drive as the drive, and TearDown deletes the whole tree.
class ShareWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("share-windows-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        place = VendeloPlace{root, (root / "drive").string()};
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    ulvo::ui::StringTable strings = ulvo::ui::loadStringTable(QStringLiteral("wlumora"), ulvo::ui::Language::kEnglish);
    std::filesystem::path root;
    VendeloPlace place;
};

TEST_F(ShareWindowsTest, SettingsDialogEnablesItsDetailsWithTheFeature) {
    // The folder line goes first, then "011": sharing off, confirmation on, overwrite on, which
    // the checkboxes below reflect.
    writeFile(place.settingsFile(), "/srv/files\n011");
    VendeloSetupForm form(place);
    VendeloSetupDialog dialog(form, strings);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("WirelessVendelo Setup"));
    auto* enable = find<QCheckBox>(&dialog, control::kEnable);
    auto* confirm = find<QCheckBox>(&dialog, control::kConfirm);
    auto* overwrite = find<QRadioButton>(&dialog, control::kOverwrite);
    auto* folder = find<QLineEdit>(&dialog, control::kFolder);
    EXPECT_FALSE(enable->isChecked());
    EXPECT_TRUE(confirm->isChecked());
    EXPECT_TRUE(overwrite->isChecked());
    EXPECT_EQ(folder->text(), QStringLiteral("/srv/files"));
    // While sharing is off, the confirmation, overwrite and folder controls are disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{confirm, overwrite, folder}) EXPECT_FALSE(w->isEnabled());

    dialog.show();
    QTest::mouseClick(enable, Qt::LeftButton);
    // Ticking the enable box enables all three detail controls.
    for (QWidget* w : std::initializer_list<QWidget*>{confirm, overwrite, folder}) EXPECT_TRUE(w->isEnabled());
    // Choosing the save-under-another-name option clears overwrite, so the third flag is written
    // as 0; the folder edit becomes the file's first line, which gives "/srv/shared\n110".
    find<QRadioButton>(&dialog, control::kSaveDifferent)->setChecked(true);
    folder->setText(QStringLiteral("/srv/shared"));
    // Button 1 accepts the dialog, and accepting is what writes the file.
    find<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(readFile(place.settingsFile()), "/srv/shared\n110");

    // A second dialog on the same form unticks the enable box and then presses button 2; the file
    // keeps what the first dialog wrote.
    VendeloSetupDialog cancelled(form, strings);
    find<QCheckBox>(&cancelled, control::kEnable)->setChecked(false);
    find<QPushButton>(&cancelled, 2)->click();
    EXPECT_EQ(readFile(place.settingsFile()), "/srv/shared\n110") << "CANCEL writes nothing";
}

TEST_F(ShareWindowsTest, ConfirmationShowsTheRecipientAndTheFiles) {
    // A peer's name is the peer's to choose: one that reads as markup is shown as it stands.
    SendConfirmation confirmation{"<b>R&&D</b> PC", "/home/ann", "a.txt\r\nb.txt\r\n"};
    // The expected text keeps the tags as literal characters rather than bold, and the doubled
    // ampersand comes out single.
    SendConfirmDialog dialog(confirmation, strings);
    QLabel* recipientLabel = find<QLabel>(&dialog, control::kRecipient);
    EXPECT_EQ(recipientLabel->text(), QStringLiteral("<b>R&D</b> PC"));
    // The label is at least as wide as the whole string drawn as plain text, tags included.
    EXPECT_GE(recipientLabel->sizeHint().width(),
              recipientLabel->fontMetrics().horizontalAdvance(QStringLiteral("<b>R&D</b> PC")))
        << "its every character is drawn";
    EXPECT_EQ(find<QLineEdit>(&dialog, control::kItemsFolder)->text(), QStringLiteral("/home/ann"));
    // The CRLF-separated names come out one per line, and the trailing line break is dropped.
    EXPECT_EQ(find<QPlainTextEdit>(&dialog, control::kFileList)->toPlainText(), QStringLiteral("a.txt\nb.txt"));
    EXPECT_TRUE(find<QPlainTextEdit>(&dialog, control::kFileList)->isReadOnly()) << "the list is shown, not edited";
    // The dialog is frameless, so it has no caption; the drag test at the end depends on this.
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    // The icon stands at the top left, level with "To:" and the recipient; the folder under
    // the recipient, beside the icon; the file list below both, the buttons at the bottom.
    dialog.layout()->activate();
    // These geometries are read only after the layout has been activated, so they hold the
    // laid-out positions.
    const QRect icon = find<QLabel>(&dialog, control::kConfirmIcon)->geometry();
    const QRect recipient = find<QLabel>(&dialog, control::kRecipient)->geometry();
    const QRect items = find<QLineEdit>(&dialog, control::kItemsFolder)->geometry();
    const QRect list = find<QPlainTextEdit>(&dialog, control::kFileList)->geometry();
    QPushButton* okButton = find<QPushButton>(&dialog, 1);
    // The OK button is mapped into the dialog's coordinates, because its own geometry is relative
    // to whatever parent widget holds it.
    const QRect ok(okButton->mapTo(&dialog, QPoint(0, 0)), okButton->size());
    EXPECT_EQ(icon.top(), dialog.layout()->contentsRect().top());
    EXPECT_LT(icon.right(), recipient.left());
    EXPECT_LE(icon.top(), recipient.top());
    EXPECT_GT(items.top(), recipient.bottom());
    EXPECT_GT(items.left(), icon.right());
    // The file list starts below both the folder field and the icon, whichever of them ends lower.
    EXPECT_GT(list.top(), std::max(items.bottom(), icon.bottom()));
    EXPECT_GT(ok.top(), list.bottom());

    // Without a caption, the client area drags the dialog.
    dialog.show();
    // Waits until the window is exposed, so that start is the position the window system actually
    // gave the dialog.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    // A press at (2, 2) inside the client area, followed by a move of (25, 17), should shift the
    // dialog by exactly that offset.
    const QPoint grip(2, 2);
    QTest::mousePress(&dialog, Qt::LeftButton, {}, grip);
    QTest::mouseMove(&dialog, grip + QPoint(25, 17));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, grip + QPoint(25, 17));
    EXPECT_EQ(dialog.pos(), start + QPoint(25, 17));
}

}  // namespace
}  // namespace wlumora::share
