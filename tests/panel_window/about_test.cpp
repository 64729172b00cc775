// The about box's lines for every result of the version query, and the box itself against
// the lab's card and access point.
#include <QLabel>
#include <QPushButton>

#include <cstring>

#include <gtest/gtest.h>

#include "panel/window/about_box.h"
#include "tests/support/lab_test.h"
#include "ui/dialog_support.h"
#include "tests/panel_window/english_strings.h"
#include "ui/qt_text.h"

namespace wlumora {
namespace {

// Each case feeds the same filled-in info through aboutLines with a different result. Result 0
// shows all four read lines, results 1 to 3 show that many leading lines (driver, then firmware,
// then access point), and any negative result shows none. A line that was not read is a single
// space rather than an empty string.
TEST(AboutLines, ShowWhatTheResultSaysWasRead) {
    SystemVersionInfo info{};
    info.driverMajor = 7, info.driverMinor = 4;
    info.firmwareMajor = 6, info.firmwareMinor = 16;
    info.apMajor = 3, info.apMinor = 80;
    std::strcpy(info.apMacText, "00-5A-3C-12-34-56");
    const std::string driver = "PC Card Driver Version 7.04";
    const std::string firmware = "PC Card Firmware Version 6.16";
    const std::string ap = "Wireless Access Point Version 3.80";
    const std::string mac = "Wireless Access Point Ethernet Address 00-5A-3C-12-34-56";
    const std::string blank = " ";
    struct Case {
        int32_t result;
        std::string driver, firmware, ap, mac;
    };
    const Case cases[] = {
        {0, driver, firmware, ap, mac},       {1, driver, blank, blank, blank}, {2, driver, firmware, blank, blank},
        {3, driver, firmware, ap, blank},     {-1, blank, blank, blank, blank}, {-7, blank, blank, blank, blank},
    };
    for (const Case& c : cases) {
        // The program line does not depend on the result: it is checked for every case, the
        // negative ones included.
        const AboutLines lines = aboutLines(c.result, info, english());
        EXPECT_EQ(lines.program, "Wireless Lumora Version 2.2.0.07261");
        EXPECT_EQ(lines.driver, c.driver) << c.result;
        EXPECT_EQ(lines.firmware, c.firmware) << c.result;
        EXPECT_EQ(lines.accessPoint, c.ap) << c.result;
        EXPECT_EQ(lines.address, c.mac) << c.result;
    }
    // versionText pads the minor number to two digits and leaves the major as it is: 2 and 5 give
    // "2.05", 12 and 0 give "12.00", which is how 7 and 4 became "7.04" above.
    EXPECT_EQ(versionText(2, 5), "2.05");
    EXPECT_EQ(versionText(12, 0), "12.00");
}

// The fixture brings up the lab's access point and supplies its address, which the box below is
// given.
class AboutBoxTest : public ulvo::test::AccessPointTest {};

TEST_F(AboutBoxTest, ReadsTheCardAndTheAccessPointInUse) {
    // The lines are checked right after construction, before show(), so the box does its version
    // query when it is built.
    AboutBox withAp(english(), address);
    EXPECT_NE(withAp.lines().accessPoint, " ");
    EXPECT_NE(withAp.lines().address, " ");
    // The label is looked up by its control name, so the check ties the drawn text to
    // lines().address and not just to the query's result.
    auto* line = withAp.findChild<QLabel*>(ulvo::ui::controlName(aboutctl::kAddress));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text().toStdString(), withAp.lines().address);

    EXPECT_NE(withAp.lines().driver, " ");
    // OK stands below the lines, at the right.
    withAp.show();
    auto* ok = withAp.findChild<QPushButton*>(ulvo::ui::controlName(aboutctl::kOk));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_GT(ok->geometry().top(), line->geometry().bottom());
    EXPECT_GT(ok->geometry().left(), withAp.width() / 2);
    EXPECT_EQ(withAp.objectName(), ulvo::ui::controlName(aboutctl::kDialog));
    // The minimum width is compared with 251 dialog units converted for this very widget, so it
    // follows the dialog's font rather than a fixed pixel count.
    EXPECT_EQ(withAp.minimumWidth(), ulvo::ui::dialogUnits(&withAp, 251, 0).width()) << "251 dialog units wide";
    // The program's icon at the top left, at the system's icon size.
    const QList<QLabel*> labels = withAp.findChildren<QLabel*>();
    // The first label that carries a pixmap is taken as the icon; the text labels have none.
    const auto icon = std::find_if(labels.begin(), labels.end(), [](QLabel* l) { return !l->pixmap().isNull(); });
    ASSERT_NE(icon, labels.end());
    EXPECT_EQ((*icon)->pixmap().size(), QSize(32, 32));
    EXPECT_LT((*icon)->geometry().right(), line->geometry().left());

    // Without an access point in use the query reads nothing: every line is blank.
    AboutBox withoutAp(english(), "");
    EXPECT_EQ(withoutAp.lines().driver, " ");
    EXPECT_EQ(withoutAp.lines().address, " ");
}

}  // namespace
}  // namespace wlumora
