/*
 * Stands in for an outside automation object. Creation succeeds only when the class's key opens
 * under the emulated machine's HKEY_LOCAL_MACHINE, and registerAutomationClass creates that key,
 * so a test registers a class before creating it. Each creation, each invoke and each destruction
 * appends one line to automation.log in the machine folder. Arguments are written as plain
 * numbers, or as quoted strings with quotes and backslashes escaped. The last two functions give
 * the program image's start address and the kernel thread ID as 32-bit numbers.
 */
#include "ui/automation.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/whole_file.h"
#include "platform/winerror.h"

extern "C" char __executable_start;  // the start of the program's image, from the linker

namespace ulvo::ui {
namespace {

namespace reg = plat::reg;

constexpr char kClassesKey[] = "SOFTWARE\\Classes\\CLSID\\";

bool classRegistered(const std::string& classId) {
    reg::Key key = nullptr;
    // Only the key's existence matters, so it is opened for query and closed at once.
    if (reg::openKey(reg::kLocalMachine, kClassesKey + classId, reg::kQueryValue, &key) != plat::kErrorSuccess) {
        return false;
    }
    reg::closeKey(key);
    return true;
}

// Newlines become spaces so an entry stays on one line. For example, a"b\c followed by a newline
// is written as "a\"b\\c ".
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c == '\n' ? ' ' : c;
    }
    return out + "\"";
}

// One append per line, so the lines of programs that run at once never mix. A journal that
// cannot be written loses the line; the program goes on.
constexpr char kJournalFile[] = "automation.log";

void journal(const std::string& line) { plat::appendToFile(plat::machineFolderHandle(), kJournalFile, line + "\n", 0600); }

}  // namespace

std::unique_ptr<AutomationObject> AutomationObject::create(const std::string& classId) {
    if (!classRegistered(classId)) return nullptr;
    // The constructor is private, so std::make_unique cannot reach it; the object is built with
    // new inside this member instead.
    std::unique_ptr<AutomationObject> object(new AutomationObject(classId));
    journal("create " + classId);
    return object;
}

// The destructor writes the release line, so release is journaled whenever the owning unique_ptr
// lets go.
AutomationObject::~AutomationObject() { journal("release " + classId_); }

int32_t AutomationObject::invoke(int32_t dispatchId, const std::vector<AutomationArgument>& arguments) {
    std::string line = "invoke " + classId_ + " " + std::to_string(dispatchId);
    for (const AutomationArgument& argument : arguments) {
        line += ' ';
        // The variant holds either an int32_t or a string. Calling with 1234 and "" under dispatch
        // 1 writes: invoke {CLSID} 1 1234 "".
        if (const auto* number = std::get_if<int32_t>(&argument)) {
            line += std::to_string(*number);
        } else {
            line += quoted(std::get<std::string>(argument));
        }
    }
    journal(line);
    return 0;
}

std::filesystem::path automationJournal() { return plat::machineFolder() / kJournalFile; }

bool registerAutomationClass(const std::string& classId) {
    reg::Key key = nullptr;
    if (reg::createKey(reg::kLocalMachine, kClassesKey + classId, reg::kWrite, &key) != plat::kErrorSuccess) {
        return false;
    }
    reg::closeKey(key);
    return true;
}

int32_t programInstanceHandle() {
    // The address is narrowed to 32 bits, so on a 64-bit build its upper half is dropped.
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(&__executable_start));
}

// Uses the kernel thread ID from gettid. On Linux, the main thread's ID equals the process ID.
int32_t currentThreadId() { return static_cast<int32_t>(::syscall(SYS_gettid)); }

}  // namespace ulvo::ui
