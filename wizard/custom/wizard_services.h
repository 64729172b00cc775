// What the custom wizard's page cores ask of the wizard around them: the shared state, the
// error boxes, the configuration library's download and store, the wait dialog and the
// pages to go to. The program wires these to the wizard core and the Qt pages; tests wire
// them to recorders or to the real core against the lab.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/messages.h"
#include "wizard/core/ap_data.h"

namespace ulvo::wizard {
class ApLibraries;
}

namespace ostrel {

// kPhoneMode and kDslMode are the basic wizard's account pages.
enum class Page { kIdPage, kSelectMode, kApConfig, kConfirm, kFinish, kEnd, kPhoneMode, kDslMode };

struct WizardServices {
    ulvo::wizard::AP_data& data;
    ulvo::ui::Messages& messages;
    // Sets CurrentOperation to kind and shows the operation's error box.
    std::function<void(ulvo::wizard::OperationKind kind)> showOperationError = [](ulvo::wizard::OperationKind) {};
    // The configuration library's mode switch and the store of the values (0: stored).
    std::function<bool(int16_t switchMode)> downloadApConfig = [](int16_t) { return true; };
    std::function<int16_t()> storeApConfig = [] { return int16_t{0}; };
    // The question before a key is stored; true for OK.
    std::function<bool(const std::string& key)> confirmKeyChange = [](const std::string&) { return true; };
    // Runs the wait dialog modally for CurrentOperation.
    std::function<void()> runWaitDialog = [] {};
    // The file dialogs of SAVE CONFIG and LOAD: the chosen file with its folder, or empty
    // when the user cancelled.
    std::function<std::string()> chooseSaveFile = [] { return std::string(); };
    std::function<std::string()> chooseLoadFile = [] { return std::string(); };
    // The library calls the pages make themselves.
    std::function<int32_t(const std::string& address, int32_t index, std::string& description)> getInterfaceDescr =
        [](const std::string&, int32_t, std::string&) { return -1; };
    std::function<int32_t(const std::string& address, std::string& mac)> getMacAddress =
        [](const std::string&, std::string&) { return -1; };
    std::function<int32_t()> checkAdapter = [] { return 0; };
    std::function<int32_t(int32_t setKey, const std::string& key, const std::string& networkName)> setCardWepAndEssid =
        [](int32_t, const std::string&, const std::string&) { return 0; };
    // Shows the next page; the page that asks unloads itself afterwards.
    std::function<void(Page page)> show = [](Page) {};
    // Ends the program at once.
    std::function<void()> endProgram = [] {};
    // Whether the program ended while a page waited (CANCEL asked from the wait dialog).
    std::function<bool()> programEnded = [] { return false; };

    // The close box of the pages that ask before the wizard ends: ends the program on OK,
    // false when the user stays.
    bool endIfConfirmed() {
        constexpr int kExitQuestion = 2029;
        constexpr int kExitTitle = 35;
        if (messages.show(kExitQuestion, kExitTitle, ulvo::ui::Icon::kNone, ulvo::ui::Buttons::kOkCancel) !=
            ulvo::ui::Answer::kOk)
            return false;
        endProgram();
        return true;
    }
};

// Binds the error boxes, the configuration's download and store, the key question and the
// library calls of the pages to the wizard core and the libraries, as the program runs
// them; tests against the lab take the same binding.
void bindLibraryServices(WizardServices& services, ulvo::wizard::ApLibraries& libraries);

}  // namespace ostrel
