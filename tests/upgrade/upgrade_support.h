// The upgrade's flow against the lab: a host that records the boxes and the progress and
// types the tentative address, and readers of what the access point received.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/lab_test.h"
#include "ui/message_recorder.h"
#include "ui/string_table.h"
#include "upgrade/firmware_image.h"
#include "upgrade/upgrade_flow.h"

namespace fennick_test {

// Reads the string file whose path is compiled in as FENNICK_STRINGS and parses it as English. A
// parse failure fails the test with the parser's error and returns an empty table.
inline ulvo::ui::StringTable fennickStrings() {
    std::ifstream in(FENNICK_STRINGS);
    std::stringstream content;
    content << in.rdbuf();
    std::string error;
    auto table = ulvo::ui::StringTable::parse(content.str(), ulvo::ui::Language::kEnglish, &error);
    EXPECT_TRUE(table) << error;
    return table.value_or(ulvo::ui::StringTable());
}

// Splits each line at its first '=', so values may contain '='. Lines without one are skipped, and
// a repeated key keeps its last value: "station=3a0b07" gives station → 3a0b07.
inline std::map<std::string, std::string> keyValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// Reads two hex digits per byte, so "0a1f" gives 0x0a, 0x1f. A trailing odd digit is ignored, and
// a pair that is not hex makes std::stoi throw.
inline std::vector<uint8_t> fromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class UpgradeTest : public ulvo::test::LabTest {
protected:
    // The order matters: Messages is built on strings_, the recorder on Messages and the host on
    // Messages, so each needs the one before it.
    void SetUp() override {
        strings_ = fennickStrings();
        messages_ = std::make_unique<ulvo::ui::Messages>(strings_);
        recorder_ = std::make_unique<ulvo::ui::MessageRecorder>(*messages_);
        recorder_->answerQuestionsWith(ulvo::ui::Answer::kYes);  // a user who means to upgrade
        host_ = std::make_unique<fennick::MessagesHost>(*messages_);
        host_->onProgress = [this](int position) { progress.push_back(position); };
        // Counts the request, runs the test's hook while the flow waits, then returns
        // typedAddress, which is nullopt unless a test sets it.
        host_->address = [this]() -> std::optional<std::string> {
            ++addressAsked;
            if (whenAddressAsked) whenAddressAsked();
            return typedAddress;
        };
    }

    fennick::FlowEnd run(const std::string& id, const std::string& password) {
        return fennick::runUpgrade(*host_, id, password);
    }

    std::map<std::string, std::string> show(int ap) { return keyValues(lab().ctl("ap show " + std::to_string(ap))); }
    std::string station(int ap) { return show(ap).at("station"); }
    std::vector<std::string> snmpLog(int ap) { return lines(lab().ctl("snmp log " + std::to_string(ap))); }
    // The firmware the access point took.
    std::vector<uint8_t> firmware(int ap) {
        const std::vector<std::string> l = lines(lab().ctl("ap firmware " + std::to_string(ap)));
        // The address is expected as hex on the second line of the output; with fewer lines the
        // result is empty.
        return l.size() < 2 ? std::vector<uint8_t>{} : fromHex(l[1]);
    }
    std::vector<int> shown() const { return recorder_->textNumbers(); }
    void answerNext(ulvo::ui::Answer answer) { recorder_->answerNext(answer); }
    // Return on every box: each gets its default button.
    void pressReturnOnEveryBox() { recorder_->answerQuestionsWith(std::nullopt); }
    const std::vector<ulvo::ui::MessageRequest>& requests() const { return recorder_->shown; }

    // One entry per progress callback, in the order the flow reported them.
    std::vector<int> progress;
    std::optional<std::string> typedAddress;
    int addressAsked = 0;
    std::function<void()> whenAddressAsked;  // runs while the flow waits for the typed address

private:
    // Members are destroyed in reverse order, so the host and the recorder go before the Messages
    // and the strings they were built on.
    ulvo::ui::StringTable strings_;
    std::unique_ptr<ulvo::ui::Messages> messages_;
    std::unique_ptr<ulvo::ui::MessageRecorder> recorder_;
    std::unique_ptr<fennick::MessagesHost> host_;
};

}  // namespace fennick_test
