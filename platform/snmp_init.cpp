#include "platform/snmp_init.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <string>

#include "platform/blocking.h"
#include "platform/settings.h"

namespace ulvo::plat {

void snmpWithoutFiles() {
    // Its configuration files lie where anyone's tools put them (the home folder, /etc,
    // /usr/share, /var/lib): a FIFO there would stop the one start-up, under the lock, and
    // every later call with it; a link to /dev/zero would be read without end. The suite
    // gives every setting in code and names objects by number, so it reads none of them,
    // loads no MIB and keeps no persistent state.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_set_mib_directory("");
    // Without a module list of its own the start-up would look for its default modules in
    // the empty MIB path and say so for each of them.
    static char noModules[] = "mibs :";
    netsnmp_config_remember(noModules);
    // The certificate folders are looked for under each folder of this path.
    set_configuration_directory("");
}

namespace {

// The time-out and retries of every session that leaves them to the library: Net-SNMP's
// own (1 s, 5 retries) unless the settings give others, as snmp.conf's "timeout" and
// "retries" would have.
void snmpTimingFromSettings() {
    if (auto seconds = numberSetting("ULVO_SNMP_TIMEOUT", 1, 60)) {
        netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_TIMEOUT, *seconds);
    }
    if (auto retries = numberSetting("ULVO_SNMP_RETRIES", 0, 20)) {
        netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_RETRIES, *retries);
    }
}

}  // namespace

void snmpInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::lock_guard<std::mutex> lock(snmpMutex());
        snmpWithoutFiles();
        init_snmp("ulvo");
        snmpTimingFromSettings();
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

int snmpExchange(::snmp_session* session, ::snmp_pdu* request, ::snmp_pdu** response) {
    BlockingCall mark("snmp_synch_response");
    return snmp_synch_response(session, request, response);
}

int snmpSessionExchange(void* session, ::snmp_pdu* request, ::snmp_pdu** response) {
    BlockingCall mark("snmp_sess_synch_response");
    return snmp_sess_synch_response(session, request, response);
}

}  // namespace ulvo::plat
