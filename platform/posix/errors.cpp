// The one table from errno to the program's error numbers, in DOS terms.
#include <errno.h>

#include "platform/platform.h"
#include "platform/posix/posix.h"

namespace {

// Bytes, as every errno value and error number here is below 256.
struct ErrnoMapping {
  uint8_t Errno;
  uint8_t Error;
};

const ErrnoMapping ErrnoTable[] = {
    {ENOENT, ErrorFileNotFound},        // no such file
    {ENOTDIR, ErrorPathNotFound},       // a part of the path is not a folder
    {ENAMETOOLONG, ErrorPathNotFound},  // the name cannot be a file here
    {ELOOP, ErrorPathNotFound},         // a link where a file was expected
    {EMFILE, ErrorTooManyOpenFiles},    // the process has no descriptor left
    {ENFILE, ErrorTooManyOpenFiles},    // the system has no file left (no test: it would starve the machine)
    {EACCES, ErrorAccessDenied},        // permission refused
    {EPERM, ErrorAccessDenied},         // operation not permitted
    {EROFS, ErrorAccessDenied},         // read-only file system
    {EISDIR, ErrorAccessDenied},        // a folder where a file was expected
    {ETXTBSY, ErrorAccessDenied},       // a running program's file
    {EEXIST, ErrorAccessDenied},        // appeared while it was being replaced (no test: only a race makes it)
    {EBUSY, ErrorAccessDenied},         // in use by the system
    {EBADF, ErrorInvalidHandle},        // not an open descriptor
    {ENOMEM, ErrorNotEnoughMemory},     // not enough memory (no test: the kernel's own, not the process's)
    {EINVAL, ErrorInvalidAccess},       // invalid access
    {ENOSPC, ErrorWriteShort},          // disk full: the write came short
    {EDQUOT, ErrorWriteShort},          // quota exhausted: likewise (no test: needs a file system with quotas)
    {EFBIG, ErrorWriteShort},           // file size limit: likewise
    {EIO, ErrorDeviceFault},            // the device failed
};

}  // namespace

int32_t ErrorFromErrno(int error) {
  for (const ErrnoMapping& mapping : ErrnoTable) {
    if (mapping.Errno == error) return mapping.Error;
  }
  // Every errno not in the table.
  return ErrorGeneralFailure;
}
