// Brissa's real dialog, offscreen, against the lab's card and a registry of its own. The
// boxes it shows are answered and recorded without a display.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>

#include "firstrun/brissa_dialog.h"
#include "platform/card_driver.h"
#include "platform/registry.h"
#include "tests/support/dialog_fixture.h"
#include "tests/support/qt_typing.h"
#include "ui/drop_down_combo.h"

namespace brissa_test {

inline AccessPointProfile makeProfile(const std::string& name, const std::string& key, const std::string& ssid) {
    AccessPointProfile p{};
    std::memcpy(p.configName, name.data(), std::min(name.size(), sizeof p.configName - 1));
    std::memcpy(p.keyText, key.data(), std::min(key.size(), sizeof p.keyText - 1));
    std::memcpy(p.desiredSsid, ssid.data(), std::min(ssid.size(), sizeof p.desiredSsid - 1));
    return p;
}

inline std::string field(const char* text, size_t room) { return std::string(text, strnlen(text, room)); }

class BrissaTest : public ulvo::test::DialogTest<brissa::BrissaDialog> {
protected:
    // The library started with a Windows 2000 machine (the defaults of an empty machine
    // folder, see CMakeLists.txt), so the lab's machine is one too.
    ulvo::test::LabMachine& startMachine(int locale = 1033) {
        ulvo::test::LabOptions options;
        options.windows = "2000";
        options.locale = locale;
        options.freshCard = true;
        ulvo::test::LabMachine& machine = startLab(options);
        // Access point 1 is as it left the factory: its ID is its network name, the ID's
        // last five characters its key. Until Brissa gives the card that key it links to an
        // open network, as a card in a busy street would, so scans find it linked.
        machine.ctl("world set ap.2.ssid open-street ap.2.key", "");
        return machine;
    }

    // Profiles in the registry before Brissa runs.
    void storeProfile(int number, const std::string& ssid) {
        AccessPointProfile p = makeProfile("Stored" + std::to_string(number), "", ssid);
        ASSERT_EQ(AddAccessPointList(&p, number), 0);
    }

    // The dialog after its start, shown offscreen.
    brissa::Registration::Start openDialog() {
        const brissa::Registration::Start start = makeDialog(QStringLiteral("brissa")).initialize();
        if (start == brissa::Registration::Start::kShow) {
            dialog_->show();
            dialog_->activateWindow();
            QApplication::processEvents();
        }
        return start;
    }

    QLineEdit* nickname() const { return control<QLineEdit>(brissa::control::kNickname); }
    ulvo::ui::DropDownComboBox* networkName() const {
        return control<ulvo::ui::DropDownComboBox>(brissa::control::kNetworkName);
    }
    QLineEdit* key() const { return control<QLineEdit>(brissa::control::kKey); }
    QLabel* help() const { return control<QLabel>(brissa::control::kHelp); }
    QPushButton* ok() const { return control<QPushButton>(brissa::control::kOk); }
    QPushButton* skip() const { return control<QPushButton>(brissa::control::kSkip); }

    static void retype(QWidget* field, const QString& text) { ulvo::test::retype(field, text); }
    // Clicks the list's item at row; the list must be open.
    void clickListItem(int row) const {
        QAbstractItemView* list = networkName()->view();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
        QApplication::processEvents();
    }

    static void paste(QWidget* field, const QString& text) {
        field->setFocus();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }

    // A fact of what the card reports now.
    std::string cardFact(const std::string& name) const { return ulvo::test::cardShows(*lab_, name).value_or(""); }
    // The driver's class key of the card, as the lab's installation wrote it.
    static std::string classKeyPath() { return ulvo::test::cardClassKeyPath(true); }
    std::vector<AccessPointProfile> profiles() const {
        std::vector<AccessPointProfile> list(KAVREL_PROFILE_COUNT);
        EXPECT_EQ(GetAccessPointList(list.data()), 0);
        return list;
    }
};

}  // namespace brissa_test
