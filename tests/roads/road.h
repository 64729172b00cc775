// What every road needs: a lab of its own, a display with the program on it, and a user's
// hands on the program's controls at their places.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/roads/desktop.h"
#include "tests/roads/places.h"
#include "tests/support/file_audit.h"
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
    // The program runs under the file audit; expectOnlyListedFiles, once it has ended, checks
    // what it opened.
    void runAudited(const char* program) {
        auditedProgram_ = program;
        desktop_.audit(lab().folder() / "audit.strace", user() / "home", user() / "work");
        run(program);
    }
    // Every call the program made under the suite's folders is a row of the file list, made
    // the row's way with the platform's flags.
    void expectOnlyListedFiles() {
        const std::filesystem::path program = auditedProgram_;
        const AuditFindings findings = auditTrace(
            lab().folder() / "audit.strace",
            {{"data", user() / "XDG_DATA_HOME" / "ulvo"},
             {"xdgdata", user() / "XDG_DATA_HOME"},
             {"config", user() / "XDG_CONFIG_HOME"},
             {"runtime", user() / "XDG_RUNTIME_DIR"},
             {"home", user() / "home"},
             {"work", user() / "work"},
             {"share", program.parent_path().parent_path() / "share" / "ulvo"},
             {"", lab().folder() / (program.filename().string() + ".stalls")},  // the watchdog's report
             {"machine", lab().folder()}});
        EXPECT_GT(findings.audited, 0u) << "the trace saw nothing of the machine";
        for (const std::string& line : findings.unlisted) ADD_FAILURE() << "not in the file list, or not its way: " << line;
    }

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

    // Where Desktop::start keeps the user's own folders.
    std::filesystem::path user() { return lab().folder() / "user"; }

    std::optional<LabMachine> lab_;
    Desktop desktop_;
    std::string auditedProgram_;
};

}  // namespace ulvo::test
