#include "platform/snmp_init.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "platform/settings.h"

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

void snmpV1Settings(::snmp_session* settings, const std::string& address, const std::string& community,
                    std::string* peer) {
    // The transport and port are ours: the address text names only the host.
    *peer = "udp:" + address + ":" + std::to_string(netSettings().snmpPort);
    snmp_sess_init(settings);
    settings->version = SNMP_VERSION_1;
    settings->retries = SNMP_DEFAULT_RETRIES;
    settings->timeout = SNMP_DEFAULT_TIMEOUT;
    settings->peername = peer->data();
    settings->community = reinterpret_cast<u_char*>(const_cast<char*>(community.c_str()));
    settings->community_len = community.size();
}

}  // namespace ulvo::plat
