// Error numbers that callers compare or show are the Windows ones, never errno.
#pragma once

#include "platform/plat_api.h"

namespace ulvo::plat {

// Win32 errors (registry, DOS devices).
constexpr long kErrorSuccess = 0;
constexpr long kErrorFileNotFound = 2;
constexpr long kErrorAccessDenied = 5;
constexpr long kErrorInvalidHandle = 6;
constexpr long kErrorInvalidParameter = 87;
constexpr long kErrorMoreData = 234;
constexpr long kErrorNoMoreItems = 259;
constexpr long kErrorGenFailure = 31;
constexpr long kErrorPathNotFound = 3;
constexpr long kErrorNotEnoughMemory = 8;
constexpr long kErrorFileExists = 80;
constexpr long kErrorDiskFull = 112;
constexpr long kErrorAlreadyExists = 183;
constexpr long kErrorIoIncomplete = 996;
// IP Helper results.
constexpr long kErrorInvalidData = 13;
constexpr long kErrorBufferOverflow = 111;
constexpr long kErrorInsufficientBuffer = 122;
constexpr long kErrorNoData = 232;

// Windows Sockets errors.
constexpr int kWsaEintr = 10004;
constexpr int kWsaEbadf = 10009;
constexpr int kWsaEacces = 10013;
constexpr int kWsaEfault = 10014;
constexpr int kWsaEinval = 10022;
constexpr int kWsaEmfile = 10024;
constexpr int kWsaEwouldblock = 10035;
constexpr int kWsaEinprogress = 10036;
constexpr int kWsaEalready = 10037;
constexpr int kWsaEnotsock = 10038;
constexpr int kWsaEdestaddrreq = 10039;
constexpr int kWsaEmsgsize = 10040;
constexpr int kWsaEprototype = 10041;
constexpr int kWsaEnoprotoopt = 10042;
constexpr int kWsaEprotonosupport = 10043;
constexpr int kWsaEopnotsupp = 10045;
constexpr int kWsaEafnosupport = 10047;
constexpr int kWsaEaddrinuse = 10048;
constexpr int kWsaEaddrnotavail = 10049;
constexpr int kWsaEnetdown = 10050;
constexpr int kWsaEnetunreach = 10051;
constexpr int kWsaEconnaborted = 10053;
constexpr int kWsaEconnreset = 10054;
constexpr int kWsaEnobufs = 10055;
constexpr int kWsaEisconn = 10056;
constexpr int kWsaEnotconn = 10057;
constexpr int kWsaEshutdown = 10058;
constexpr int kWsaEtimedout = 10060;
constexpr int kWsaEconnrefused = 10061;
constexpr int kWsaEhostdown = 10064;
constexpr int kWsaEhostunreach = 10065;

// The Windows Sockets number for an errno value (0 gives 0, unknown values kWsaEinval).
ULVO_PLAT_API int winsockError(int err);

// The calling thread's last error, as SetLastError and GetLastError keep it: a Win32 error
// number or, where a caller stores one, a COM result.
ULVO_PLAT_API void setLastError(long error);
ULVO_PLAT_API long lastError();
// The Win32 error number for an errno value of a file operation; 0 where none fits.
ULVO_PLAT_API long win32FileError(int err);

}  // namespace ulvo::plat
