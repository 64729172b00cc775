// Between the configuration values the pages edit and the configuration library: the
// download (or a switch of the library to another mode) unpacks the record of the mode
// in hand into the values; the store checks the address plan and packs the values into
// that record for the library, which writes them into its copy of the image. Nothing
// reaches the access point before the wait dialog's upload.
#pragma once

#include <cstdint>

#include "wizard/core/ap_data.h"
#include "wizard/core/ap_libraries.h"

namespace ulvo::wizard {

// `DownloadApConfig`: switchMode 0 downloads the whole configuration from the access
// point at LocalIpAddress; any other value switches the library to ConnectionMode + 1.
// True on success.
bool DownloadApConfig(AP_data& data, ApLibraries& libraries, int16_t switchMode);

// `StoreApConfig`: 0 stored; -1 the address plan was refused (nothing handed to the
// library); any other value is the library's refusal.
int16_t StoreApConfig(AP_data& data, ApLibraries& libraries);

// The address plan the store refuses: a host part of all zeros or all ones.
bool AddressPlanRefused(const IpOctets& address, const IpOctets& mask);

}  // namespace ulvo::wizard
