// A world for the ISP list: the user's data folder in a temporary folder, the panel's state,
// the panel's string table, the boxes answered by a recorder, and a window that records what
// the list asked of it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "panel/isp/isp_dialog.h"
#include "panel/isp/isp_list_frame.h"
#include "tests/panel_core/panel_fixture.h"
#include "tests/support/env_var.h"
#include "ui/message_recorder.h"

namespace isptest {

using namespace wlumora::isp;

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A file's bytes from its fields: the header, then each field and its 0x00.
inline std::string fileOf(const std::vector<std::string>& entryFields, char count) {
    std::string out{'5', '\0', count, '\0'};
    for (const std::string& field : entryFields) {
        out += field;
        out.push_back('\0');
    }
    return out;
}

// The older form of a password field: every byte complemented.
inline std::string inverted(const std::string& password) {
    std::string out;
    for (char c : password) out.push_back(static_cast<char>(~static_cast<unsigned char>(c)));
    return out;
}

// The list file with each password field shown opened ("<sealed:...>"), so that a test can
// compare the file's exact bytes although each seal takes a nonce of its own.
inline std::string openedFile(const std::string& bytes) {
    std::string out = bytes.substr(0, 4);
    size_t at = 4;
    for (int field = 0; at < bytes.size(); ++field) {
        const size_t end = bytes.find('\0', at);
        std::string text = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (field % 5 == 2 && !text.empty()) {
            EXPECT_EQ(text.rfind("S:", 0), 0u) << "a password is written sealed: " << text;
            text = "<sealed:" + passwordFromField(text).value_or("(does not open)") + ">";
        }
        out += text;
        if (end == std::string::npos) break;
        out.push_back('\0');
        at = end + 1;
    }
    return out;
}

// What the list asked of its window.
class RecordingView : public IspListView {
public:
    void repaint() override { ++repaints; }
    void setCapture(bool held) override {
        captures.push_back(held);
        holding = held;
    }
    void redisplay() override { ++redisplays; }
    void takeFocus() override { ++focused; }
    void close() override { ++closes; }
    void focusPanel() override { ++panelFocused; }
    void openHelp(const std::string& topic) override {
        helpPages.push_back(topic);
        holdingWhenOpened.push_back(holding);
    }
    int runDialog(IspDialog& dialog) override {
        dialogs.push_back({dialog.isNew(), dialog.position()});
        holdingWhenOpened.push_back(holding);
        if (!dialogBody) return kResultCancel;
        dialog.initialize();
        return dialogBody(dialog);
    }

    struct Opened {
        bool isNew;
        int position;
        bool operator==(const Opened&) const = default;
    };
    int repaints = 0, redisplays = 0, focused = 0, closes = 0, panelFocused = 0;
    std::vector<bool> captures;
    bool holding = false;                 // the mouse, as the list last asked
    std::vector<bool> holdingWhenOpened;  // at each dialog and help page
    std::vector<std::string> helpPages;
    std::vector<Opened> dialogs;
    std::function<int(IspDialog&)> dialogBody;  // none: the dialog is cancelled at once
};

// Base: ::testing::Test, or ulvo::test::LabTest for a world with the lab.
template <typename Base>
class IspTestOf : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        char pattern[] = "/tmp/ispXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        data_ = std::make_unique<ulvo::test::EnvVar>("XDG_DATA_HOME", (root_ / "data").c_str());
        folder = defaultListFolder();
        panel.modemPresent = true;
    }
    void TearDown() override {
        data_.reset();
        std::error_code ignored;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(root_, ignored);
        Base::TearDown();
    }

    std::filesystem::path listFile() const { return folder / kListFileName; }
    // Another user of the machine: a data folder (and a key) of their own.
    std::unique_ptr<ulvo::test::EnvVar> becomeOtherUser() {
        return std::make_unique<ulvo::test::EnvVar>("XDG_DATA_HOME", (root_ / "other").c_str());
    }

    // The list window over the folder's file.
    std::unique_ptr<CISPListFrm> openWindow() {
        panel.ispListOpen = true;
        return std::make_unique<CISPListFrm>(panel, messages, view, true, folder);
    }

    // A list of entries "isp<i>" written as the program writes it.
    void writeEntries(int count, const std::string& password = "") {
        IspEntry entries[kIspCount] = {};
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            entries[i] = entryOf({"isp" + n, "user" + n, password, "555" + n, "777" + n});
        }
        ASSERT_EQ(writeIspFile(folder, encodeIspFile(entries, count).value()), ulvo::plat::WholeWrite::kWritten);
    }

    std::filesystem::path folder;
    wlumora::PanelState panel;
    ulvo::ui::StringTable strings = paneltest::panelTable();
    ulvo::ui::Messages messages{strings};
    ulvo::ui::MessageRecorder boxes{messages};
    RecordingView view;

private:
    std::filesystem::path root_;
    std::unique_ptr<ulvo::test::EnvVar> data_;
};

using IspTest = IspTestOf<::testing::Test>;

}  // namespace isptest
