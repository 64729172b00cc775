// An outside automation object, created by class identifier. The emulated machine knows a
// class when the key SOFTWARE\Classes\CLSID\<class identifier> exists under
// HKEY_LOCAL_MACHINE; what the object does is outside the suite, so its stand-in only
// writes each event (creation, every method call with its arguments, release) as one line
// into automation.log of the machine folder, where a test or a person can follow it:
//   create {CLSID}
//   invoke {CLSID} 1 1234 5678 ""
//   release {CLSID}
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace ulvo::ui {

using AutomationArgument = std::variant<int32_t, std::string>;

class AutomationObject {
public:
    // Null when the class is not registered or the object cannot be made.
    static std::unique_ptr<AutomationObject> create(const std::string& classId);
    ~AutomationObject();  // the release
    AutomationObject(const AutomationObject&) = delete;
    AutomationObject& operator=(const AutomationObject&) = delete;

    // Calls the method with that dispatch identifier; the stand-in's methods return 0.
    int32_t invoke(int32_t dispatchId, const std::vector<AutomationArgument>& arguments);

private:
    explicit AutomationObject(std::string classId) : classId_(std::move(classId)) {}
    std::string classId_;
};

std::filesystem::path automationJournal();
// Registers a class in the emulated machine (what installing its server would do).
bool registerAutomationClass(const std::string& classId);

// What a Windows program would pass as its instance handle and its main thread's
// identifier, as 32-bit numbers.
int32_t programInstanceHandle();
int32_t currentThreadId();

}  // namespace ulvo::ui
