// The machine's system default locale, set for as long as a test holds it and then put
// back; the code page every box converts with follows it.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "ui/code_page.h"

namespace ulvo::test {

class MachineLocale {
public:
    explicit MachineLocale(uint32_t locale) : before_(ulvo::plat::machineFacts().defaultLocale) { set(locale); }
    ~MachineLocale() { set(before_); }
    MachineLocale(const MachineLocale&) = delete;
    MachineLocale& operator=(const MachineLocale&) = delete;

private:
    static void set(uint32_t locale) {
        ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
        facts.defaultLocale = locale;
        ulvo::plat::writeMachineFacts(facts);
        ulvo::ui::forgetMachineCodePage();
    }
    uint32_t before_;
};

}  // namespace ulvo::test
