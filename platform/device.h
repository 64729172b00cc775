// Devices of the emulated machine: the DOS device table and device handles with one
// device I/O control. A device opens as a connection to the Unix stream socket
// devices/<device name> of the machine folder, where the lab's card driver listens; the
// framing of the I/O control on that socket is in card_wire.h.
#pragma once

#include "platform/plat_api.h"

#include <cstdint>
#include <string>

namespace ulvo::plat::dev {

using Handle = int;
constexpr Handle kInvalidHandle = -1;

// The DOS device table is machine-wide (dosdevices/ in the machine folder), as it is on
// Windows. Results are Win32 error numbers; an absent name gives kErrorFileNotFound.
ULVO_PLAT_API long queryDosDevice(const std::string& name, std::string* target);
// Defines name as a raw target path ("\Device\X"). A later definition of a name hides
// the earlier one until it is removed, as on Windows.
ULVO_PLAT_API long defineDosDevice(const std::string& name, const std::string& rawTarget);
// Removes the definition only when its target matches exactly.
ULVO_PLAT_API long removeDosDevice(const std::string& name, const std::string& exactTarget);

// Opens "\\.\name". A DOS device name whose target is "\Device\X" opens device X; on the
// 9x family a name with no DOS entry (a VxD) opens device name itself. Fails with the
// invalid handle when no device listens there.
ULVO_PLAT_API Handle createFile(const std::string& path);
// One request and its reply; a handle carries one at a time. A broken or garbled exchange
// (the driver hung up, stopped answering for 15 s, or answered in another shape) fails it
// and every later one on the handle.
ULVO_PLAT_API bool deviceIoControl(Handle handle, uint32_t code, const void* in, uint32_t inSize,
                                   void* out, uint32_t outSize, uint32_t* returned);
ULVO_PLAT_API bool closeHandle(Handle handle);

}  // namespace ulvo::plat::dev
