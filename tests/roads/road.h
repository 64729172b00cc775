// What every road needs: a lab of its own, a display with the program on it, and a user's
// hands on the program's controls at their places.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/roads/desktop.h"
#include "tests/roads/places.h"
#include "tests/support/lab_machine.h"

namespace ulvo::test {

class RoadTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(desktop_.stalls(), "") << "the window's thread held its event loop"; }

    void startLab(const LabOptions& options) { lab_.emplace(options); }
    LabMachine& lab() { return *lab_; }

    // KEY of `ulvo-lab ctl` COMMAND's KEY=VALUE lines.
    std::string shows(const std::string& command, const std::string& key) {
        return parseFields(lab().ctl(command))[key];
    }

    void run(const char* program) { desktop_.start(program, lab().folder()); }

    void click(Window window, places::Spot spot) { desktop_.click(window, spot.x, spot.y); }
    void fill(Window window, places::Spot spot, const std::string& text) { desktop_.fill(window, spot.x, spot.y, text); }
    // A phone-line account typed box by box, the password twice, hung up after 300 s.
    void fillPhoneAccount(Window page, const places::PhoneAccount& boxes, const std::string& account,
                          const std::string& password, const std::string& phone) {
        fill(page, boxes.account, account);
        fill(page, boxes.password, password);
        fill(page, boxes.passwordAgain, password);
        fill(page, boxes.phone1, phone);
        fill(page, boxes.hangUp, "300");
    }

    // The ID page of either wizard, prefilled from the card, through the scan to the
    // firmware box that the lab's V3.80 brings, answered with Return.
    void throughTheFirmwareBox() {
        const Window box = desktop_.waitWindow("the scan finds the access point", places::kFirmwareBox, {},
                                               std::chrono::seconds(30));
        desktop_.key(box, "Return");
        desktop_.waitGone("OK on the firmware box", box);
    }

    std::optional<LabMachine> lab_;
    Desktop desktop_;
};

}  // namespace ulvo::test
