#include "userfile/file_errors.h"

#include <cerrno>

namespace rollbook {

std::string OpenFailureMessage(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "Path not found";
    // Refusals because of modes, locks or a file busy elsewhere: the file is in use or the
    // medium is write-protected.
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return "Permission denied";
    case ENOMEDIUM:
      return "Disk not ready";
    case EIO:
      return "Device I/O error";
    default:
      return "Path/File access error";
  }
}

std::string ReadFailureMessage(int error) {
  switch (error) {
    // A read that fails with EIO or EBADMSG is the disk telling of a bad sector.
    case EIO:
    case EBADMSG:
      return "Disk-media error";
    case ENOMEDIUM:
      return "Disk not ready";
    case ENXIO:
    case ENODEV:
      return "Device I/O error";
    default:
      return "Path/File access error";
  }
}

}  // namespace rollbook
