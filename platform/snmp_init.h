// Net-SNMP's traditional session interface keeps process-wide state (its configuration,
// its list of open sessions) and is not thread-safe. Every library of the process that
// speaks SNMP initialises it through snmpInitOnce() and makes each call into it (open,
// exchange, close) while holding snmpMutex(), so the libraries and their worker threads
// can share it. Both live in the platform library, which exists once in a process.
#pragma once

#include <mutex>
#include <string>

#include "platform/plat_api.h"

struct snmp_session;
struct snmp_pdu;

namespace ulvo::plat {

// Starts Net-SNMP the first time it is called, with snmpWithoutFiles(); the sessions'
// time-out and retries are the library's own unless the settings ULVO_SNMP_TIMEOUT
// (seconds) and ULVO_SNMP_RETRIES give others. Call it without holding snmpMutex(): it
// takes the lock itself.
ULVO_PLAT_API void snmpInitOnce();

// Sets Net-SNMP to open no file of its own: no configuration (snmp.conf and the rest, under
// the home folder or the system's), no MIB, no persistent state. Before init_snmp (or
// init_agent), under snmpMutex().
ULVO_PLAT_API void snmpWithoutFiles();

// Held around every call into Net-SNMP's session interface.
ULVO_PLAT_API std::mutex& snmpMutex();

// Fills a session record for an SNMPv1 exchange with the access point at the dotted address
// on the SNMP port of the settings, with the library's own retries and time-out. The record
// points into *peer and community, which must outlive its opening. Call it under
// snmpMutex().
ULVO_PLAT_API void snmpV1Settings(::snmp_session* settings, const std::string& address,
                                  const std::string& community, std::string* peer);
// The record keeps a pointer to the community's characters: a temporary would leave it
// pointing at freed memory by the time the session opens.
void snmpV1Settings(::snmp_session* settings, const std::string& address, std::string&& community,
                    std::string* peer) = delete;

// Net-SNMP's synchronous exchange, which waits for the agent through every retry: the one
// way in for the suite, so that the wait is marked (platform/blocking.h). The first takes a
// session of the traditional interface, the second one of the single-session interface.
// Call them under snmpMutex(); the request is the library's whatever the outcome.
ULVO_PLAT_API int snmpExchange(::snmp_session* session, ::snmp_pdu* request, ::snmp_pdu** response);
ULVO_PLAT_API int snmpSessionExchange(void* session, ::snmp_pdu* request, ::snmp_pdu** response);

}  // namespace ulvo::plat
