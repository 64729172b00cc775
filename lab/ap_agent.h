// The SNMP side of the lab's access points: one SNMPv1 agent per access point, each on
// the SNMP port of its own loopback address, all served by Net-SNMP's agent library on one
// thread of their own (the library is a process-wide singleton and not thread-safe).
//
// The configuration image is what an access point runs with: its network name, key,
// channel, connection mode and setup password live in it. The world's fields for them
// (AccessPoint::ssid, key, channel, mode) are the image's values as the rest of the lab
// reads them; the functions below keep the two in step. All of them run under
// world().lock, except syncApAgents().
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "lab/world.h"

namespace lab {

// Makes the agents serve the world's access points as they now are: opens the transport
// of an access point that has none, re-opens one whose address changed and closes those
// of removed access points. Blocks until the agent thread has done so; returns one line
// per access point whose transport could not be opened (empty when all are served).
// Call it without holding world().lock, after adding or removing an access point or
// changing its address (the management service's address change included). Before the
// agent service runs it does nothing; the service serves every access point at start.
std::string syncApAgents();

// A factory-fresh image made from the access point's values (network name, key, channel,
// mode, station ID) with the default community as setup password.
void buildFactoryImage(AccessPoint& ap);

// Writes the access point's network name, key, channel and mode into its image where the
// image holds other values, and stores the image checksum. Builds the factory image when
// the access point has none yet.
void storeApValues(AccessPoint& ap);

// The access point takes a new image and runs with its values; the caller re-associates
// the card (world().associate()).
void adoptApImage(AccessPoint& ap, std::span<const uint8_t> image);

// The read-write community held in the image; empty when none is set.
std::string setupPassword(const AccessPoint& ap);
void setSetupPassword(AccessPoint& ap, const std::string& password);  // at most 31 characters

std::string apSysName(const AccessPoint& ap);   // the image's system name, or model and ID
void setApSysName(AccessPoint& ap, const std::string& name);  // at most 63 characters
std::string apSysDescr(const AccessPoint& ap);  // the override, or model and firmware text

// The dial-up or PPPoE account and the dial strings (phone numbers in the dial-string
// code) the image holds; empty texts where it holds none.
struct WanAccount {
    std::string user, password, phone1, phone2;
};
WanAccount wanAccount(const AccessPoint& ap);

// The community of every exchange without a setup password (a setting; "ravelk").
std::string defaultCommunity();

}  // namespace lab
