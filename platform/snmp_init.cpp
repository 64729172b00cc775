#include "platform/snmp_init.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace ulvo::plat {

void snmpInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::lock_guard<std::mutex> lock(snmpMutex());
        init_snmp("ulvo");
    });
}

std::mutex& snmpMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace ulvo::plat
