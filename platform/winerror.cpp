/*
 * Translates errno values into Windows Sockets and Win32 file error numbers, and keeps a
 * last-error value for each thread. The two translators are plain switch tables that fold several
 * errno values into one Windows number. setLastError and lastError share one thread_local
 * variable, so each thread reads back only what it stored itself.
 */
#include "platform/winerror.h"

#include <cerrno>

namespace ulvo::plat {

int winsockError(int err) {
    switch (err) {
    case 0: return 0;
    case EINTR: return kWsaEintr;
    case EBADF: return kWsaEbadf;
    case EACCES:
    case EPERM: return kWsaEacces;
    case EFAULT: return kWsaEfault;
    case EINVAL: return kWsaEinval;
    case EMFILE:
    case ENFILE: return kWsaEmfile;
#if EWOULDBLOCK != EAGAIN
    // Where EWOULDBLOCK equals EAGAIN, a second label would be a duplicate case and would not
    // compile, so it is listed only where the two values differ.
    case EWOULDBLOCK:
#endif
    case EAGAIN: return kWsaEwouldblock;
    case EINPROGRESS: return kWsaEinprogress;
    case EALREADY: return kWsaEalready;
    case ENOTSOCK: return kWsaEnotsock;
    case EDESTADDRREQ: return kWsaEdestaddrreq;
    case EMSGSIZE: return kWsaEmsgsize;
    case EPROTOTYPE: return kWsaEprototype;
    case ENOPROTOOPT: return kWsaEnoprotoopt;
    case EPROTONOSUPPORT: return kWsaEprotonosupport;
    case EOPNOTSUPP: return kWsaEopnotsupp;
    case EAFNOSUPPORT: return kWsaEafnosupport;
    case EADDRINUSE: return kWsaEaddrinuse;
    case EADDRNOTAVAIL: return kWsaEaddrnotavail;
    case ENETDOWN: return kWsaEnetdown;
    case ENETUNREACH: return kWsaEnetunreach;
    case ECONNABORTED: return kWsaEconnaborted;
    case ECONNRESET:
    case EPIPE: return kWsaEconnreset;
    case ENOBUFS:
    case ENOMEM: return kWsaEnobufs;
    case EISCONN: return kWsaEisconn;
    case ENOTCONN: return kWsaEnotconn;
    case ESHUTDOWN: return kWsaEshutdown;
    case ETIMEDOUT: return kWsaEtimedout;
    case ECONNREFUSED: return kWsaEconnrefused;
    case EHOSTDOWN: return kWsaEhostdown;
    case EHOSTUNREACH: return kWsaEhostunreach;
    // Any unlisted errno, ENOENT for one, comes out as 10022 (kWsaEinval).
    default: return kWsaEinval;
    }
}

namespace {
// Starts at 0 in each new thread until setLastError stores a value there.
thread_local long t_lastError = 0;
}  // namespace

void setLastError(long error) { t_lastError = error; }
long lastError() { return t_lastError; }

long win32FileError(int err) {
    switch (err) {
    case 0: return kErrorSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    // Directories, read-only file systems and symlink loops are all reported as access denied.
    case ELOOP: return kErrorAccessDenied;
    case EEXIST: return kErrorFileExists;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EBADF: return kErrorInvalidHandle;
    case EINVAL:
    case ENAMETOOLONG: return kErrorInvalidParameter;
    // Unlisted values, EIO for one, come out as kErrorGenFailure (31).
    default: return kErrorGenFailure;
    }
}

}  // namespace ulvo::plat
