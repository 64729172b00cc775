// A panel for the window tests: the real library's profiles on a lab machine of its own,
// with the poll's stop and restart recorded instead of running a poll.
#pragma once

#include <QApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panel/window/profile_owner.h"
#include "platform/machine.h"
#include "tests/support/lab_test.h"
#include "ui/message_recorder.h"
#include "ui/profile_fields.h"
#include "ui/qt_text.h"

namespace wlumora_test {

inline AccessPointProfile makeProfile(const std::string& nickname, const std::string& ssid,
                                      const std::string& key = "", bool peer = false, int channel = 3) {
    AccessPointProfile p{};
    ulvo::ui::copyField(p.configName, nickname);
    ulvo::ui::copyField(p.keyText, key);
    ulvo::ui::copyField(p.desiredSsid, ssid);
    p.createIbss = peer ? 1 : 0;
    p.ownChannel = channel;
    return p;
}

// What the panel does for the windows: keeps the profiles as last read and re-reads them
// on a refresh; the calls in the order they came.
class RecordingOwner : public wlumora::ProfileOwner {
public:
    RecordingOwner() { reread(); }

    wlumora::ProfileList& profiles() override { return profiles_; }
    int currentProfile() const override { return current_; }
    void setNetworkLabel(const std::string& label) override { networkLabel = label; }
    bool switchingProfile() const override { return switching; }
    bool japaneseUi() const override { return false; }
    void stopPolling() override { calls.push_back("stop"); }
    void refreshAndRestart() override {
        calls.push_back("restart");
        reread();
        if (onRestart) onRestart();
    }
    void reread() {
        int32_t n = -1;
        GetCurrentAP(&n);
        current_ = n;
        GetAccessPointList(profiles_.data());
    }
    void setCurrent(int n) { current_ = n; }
    // With holdWork, library work waits here until runHeldWork, as behind a busy worker.
    void useLibraries(std::function<void()> work, std::function<void()> done) override {
        if (!holdWork) {
            work();
            done();
            return;
        }
        held.push_back({std::move(work), std::move(done)});
    }
    // Runs the work held so far (what its ends ask for is held in turn); how many ran.
    int runHeldWork() {
        auto batch = std::move(held);
        held.clear();
        for (auto& [work, done] : batch) {
            work();
            done();
        }
        return static_cast<int>(batch.size());
    }
    bool holdWork = false;
    std::vector<std::pair<std::function<void()>, std::function<void()>>> held;

    std::string networkLabel;
    bool switching = false;
    std::vector<std::string> calls;
    std::function<void()> onRestart;  // what ran once the switch had ended (an Exit that waited)

private:
    wlumora::ProfileList profiles_{};
    int current_ = -1;
};

// A Windows 2000 machine (profiles are switched up to that version) with its string table,
// boxes answered and recorded.
class WindowTest : public ulvo::test::LabTest {
protected:
    ulvo::test::LabMachine& startMachine() {
        ulvo::test::LabMachine& machine = startLab({.windows = "2000"});
        strings_ = std::make_unique<ulvo::ui::StringTable>(ulvo::ui::loadStringTable("wlumora", ulvo::ui::Language::kEnglish));
        messages_ = std::make_unique<ulvo::ui::Messages>(*strings_);
        recorder_ = std::make_unique<ulvo::ui::MessageRecorder>(*messages_);
        return machine;
    }
    void TearDown() override {
        owner_.reset();
        recorder_.reset();
        messages_.reset();
        strings_.reset();
        LabTest::TearDown();
    }
    void store(int number, const AccessPointProfile& profile) {
        AccessPointProfile copy = profile;
        ASSERT_EQ(AddAccessPointList(&copy, number), 0);
    }
    RecordingOwner& owner() {
        if (!owner_) owner_ = std::make_unique<RecordingOwner>();
        return *owner_;
    }
    AccessPointProfile stored(int number) const {
        wlumora::ProfileList list{};
        EXPECT_EQ(GetAccessPointList(list.data()), 0);
        return list[number - 1];
    }
    static void setLocalMachineWritable(bool writable) {
        ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
        facts.localMachineWritable = writable;
        ulvo::plat::writeMachineFacts(facts);
    }
    std::vector<int> shown() const { return recorder_->textNumbers(); }

    std::unique_ptr<ulvo::ui::StringTable> strings_;
    std::unique_ptr<ulvo::ui::Messages> messages_;
    std::unique_ptr<ulvo::ui::MessageRecorder> recorder_;
    std::unique_ptr<RecordingOwner> owner_;
};

}  // namespace wlumora_test

namespace wlumora_test {

// A value of `ap show ID`.
inline std::string apValue(const ulvo::test::LabMachine& lab, int id, const std::string& key) {
    const std::string shown = lab.ctl("ap show " + std::to_string(id));
    const std::string prefix = key + "=";
    size_t at = 0;
    while (at < shown.size()) {
        size_t end = shown.find('\n', at);
        if (end == std::string::npos) end = shown.size();
        const std::string line = shown.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        at = end + 1;
    }
    return {};
}

}  // namespace wlumora_test
