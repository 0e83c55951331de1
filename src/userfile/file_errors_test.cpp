// The stop messages of user file failures. Several conditions cannot be brought about on
// demand on Linux (a drive that is not ready, a medium that reports a bad sector, a device
// failing under the file), so they are covered here through the error numbers the system
// reports for them; the reader passes exactly these numbers to the mapping.

#include "userfile/file_errors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/failure.h"
#include "userfile/user_file_reader.h"

namespace rollbook {
namespace {

TEST(FileErrorsTest, EveryUserFileStopMessage) {
  struct Case {
    int error;
    const char* open_message;
    const char* read_message;
  };
  const Case cases[] = {
      // A folder on the way is missing, or is no folder.
      {ENOENT, "Path not found", "Path/File access error"},
      {ENOTDIR, "Path not found", "Path/File access error"},
      // Modes, locks and write protection.
      {EACCES, "Permission denied", "Path/File access error"},
      {EPERM, "Permission denied", "Path/File access error"},
      {EROFS, "Permission denied", "Path/File access error"},
      {EBUSY, "Permission denied", "Path/File access error"},
      {ETXTBSY, "Permission denied", "Path/File access error"},
      {EAGAIN, "Permission denied", "Path/File access error"},
      // No medium in the drive.
      {ENOMEDIUM, "Disk not ready", "Disk not ready"},
      // The disk reports an error: a bad sector while reading, a device failure while opening.
      {EIO, "Device I/O error", "Disk-media error"},
      {EBADMSG, "Path/File access error", "Disk-media error"},
      // The device under the file is gone.
      {ENXIO, "Path/File access error", "Device I/O error"},
      {ENODEV, "Path/File access error", "Device I/O error"},
      // Any other refusal.
      {EMFILE, "Path/File access error", "Path/File access error"},
      {ENFILE, "Path/File access error", "Path/File access error"},
      {ELOOP, "Path/File access error", "Path/File access error"},
      {ENAMETOOLONG, "Path/File access error", "Path/File access error"},
      {EISDIR, "Path/File access error", "Path/File access error"},
      {EINVAL, "Path/File access error", "Path/File access error"},
      {0, "Path/File access error", "Path/File access error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenFailureMessage(c.error), c.open_message) << std::strerror(c.error);
    EXPECT_EQ(ReadFailureMessage(c.error), c.read_message) << std::strerror(c.error);
  }
}

// A file that opens as a regular file and fails on the first read: the reading of this
// process's own memory from address 0, which is never mapped, fails with EIO.
TEST(FileErrorsTest, ReadFailureOfAnOpenFileStopsWithItsMessage) {
  struct stat status {};
  if (::stat("/proc/self/mem", &status) != 0 || !S_ISREG(status.st_mode)) {
    GTEST_SKIP() << "no /proc/self/mem here";
  }
  UserFileReader reader("/proc/self/mem");
  reader.Open();
  UserRecord record;
  record.bytes().fill('k');
  try {
    reader.Next(record);
    FAIL() << "the read did not fail";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message(), "Disk-media error");
  }
  EXPECT_EQ(record.LastName(), std::string(16, 'k')) << "a failed read fills nothing";
}

}  // namespace
}  // namespace rollbook
