/*
 * Builds small trees of folders and links in a temporary folder, opens paths through them and
 * checks what was reached by device and inode number, not by its spelling. The cases cover the
 * user's own links, a last name that does not exist, paths that end in /dev, links given to
 * another user, and a name swapped between opening and writing. Each tree stands complete before
 * its path is opened, except in the last test, where the swap comes afterwards on purpose.
 */
#include "printer/printer_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "test_support/printer_files.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;
using test_support::WriteFileText;

// The expected details below spell this number out, so both must change together.
constexpr uid_t kNobody = 65534;

// stat follows links, so `path` may itself be a link; a path that cannot be read counts as a
// different file.
bool SameFile(const struct stat& opened, const fs::path& path) {
  struct stat expected {};
  return ::stat(path.c_str(), &expected) == 0 && expected.st_dev == opened.st_dev &&
         expected.st_ino == opened.st_ino;
}

TEST(OpenPrinterPathTest, OwnLinksAreFollowedInEveryNameToWhatTheyReach) {
  TempFolder dir;
  fs::create_directories(dir / "real/deeper");
  WriteFileText(dir / "real/deeper/out.prn", "");
  WriteFileText(dir / "last.txt", "");
  fs::create_symlink("real", dir / "spool");                  // a folder name
  fs::create_symlink("deeper/out.prn", dir / "real/inside");  // relative to its folder
  fs::create_symlink("sub/middle", dir / "first");            // a chain of links
  fs::create_directory(dir / "sub");
  fs::create_symlink("../last.txt", dir / "sub/middle");
  fs::create_symlink(dir / "last.txt", dir / "absolute");
  struct Case {
    fs::path path;
    fs::path reached;
  };
  // A relative link is read from the folder that holds it: "spool/inside" goes to real, then from
  // there to deeper/out.prn, and "first" goes to sub/middle, whose "../last.txt" starts in sub and
  // so ends at last.txt.
  const Case cases[] = {
      {dir / "spool/deeper/out.prn", dir / "real/deeper/out.prn"},
      {dir / "spool/inside", dir / "real/deeper/out.prn"},
      {dir / "first", dir / "last.txt"},
      {dir / "absolute", dir / "last.txt"},
      {dir / "spool/../last.txt", dir / "last.txt"},  // ".." of the folder the link reached
      {dir / "./real//deeper/./out.prn", dir / "real/deeper/out.prn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const OpenedPath opened = OpenPrinterPath(c.path);
    ASSERT_TRUE(opened.object.valid());
    EXPECT_TRUE(SameFile(opened.info, c.reached));
    EXPECT_FALSE(opened.in_device_folder);
  }
}

TEST(OpenPrinterPathTest, AMissingLastNameIsLeftToBeMadeInItsFolder) {
  TempFolder dir;
  fs::create_directory(dir / "real");
  fs::create_symlink("real", dir / "spool");
  const OpenedPath opened = OpenPrinterPath(dir / "spool/new.prn");
  EXPECT_FALSE(opened.object.valid());
  EXPECT_EQ(opened.name, "new.prn");
  struct stat folder {};
  ASSERT_EQ(::fstat(opened.folder.get(), &folder), 0);
  EXPECT_TRUE(SameFile(folder, dir / "real"));
  // Only the last name may be missing: here no-folder is absent as a folder, and new.prn, which
  // the open above did not make, is needed as one.
  for (const fs::path missing : {dir / "no-folder/new.prn", dir / "real/new.prn/x"}) {
    EXPECT_THROW(OpenPrinterPath(missing), Failure) << missing;
  }
}

TEST(OpenPrinterPathTest, TheFolderReachedDecidesWhetherItIsTheDeviceFolder) {
  TempFolder dir;
  fs::create_directory_symlink("/dev", dir / "devices");
  struct Case {
    std::string path;
    bool in_dev;
  };
  // The last names do not exist, so the folder alone decides. "/dev/../tmp" shows that a path
  // beginning with /dev is not enough, and the "devices" link that one not beginning with it may
  // still count.
  const Case cases[] = {
      {"/dev/no-such-lp", true},           {"//dev/no-such-lp", true},
      {"/./dev/no-such-lp", true},         {"/tmp/../dev/no-such-lp", true},
      {"/dev/shm/no-such-file", true},     {dir / "devices/no-such-lp", true},
      {"/dev/../tmp/no-such-file", false}, {dir / "no-such-file", false},
  };
  for (const Case& c : cases) {
    const OpenedPath opened = OpenPrinterPath(c.path);
    EXPECT_EQ(opened.in_device_folder, c.in_dev) << c.path;
  }
}

TEST(OpenPrinterPathTest, ALinkOfAnotherUserIsRefusedInAnyName) {
  TempFolder dir;
  fs::create_directory(dir / "elsewhere");
  fs::create_symlink(dir / "chosen.txt", dir / "planted");
  fs::create_symlink(dir / "planted", dir / "own");
  fs::create_symlink(dir / "elsewhere", dir / "spool");
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  // lchown gives away the link itself and not what it points to. "own" keeps its owner, so the
  // walk follows it and is stopped only at "planted".
  for (const char* link : {"planted", "spool"}) {
    ASSERT_EQ(::lchown((dir / link).c_str(), kNobody, kNobody), 0);
  }
  struct Case {
    fs::path path;
    std::string detail;
  };
  // A refused link that is the path's own last name is not named again; one met on the way, behind
  // "own" or as a folder, is named, since the operator did not type it as the last name.
  const Case cases[] = {
      {dir / "planted", "a link of another user (uid 65534), not followed\n"},
      {dir / "own", "the link planted of another user (uid 65534), not followed\n"},
      {dir / "spool/out.prn", "the link spool of another user (uid 65534), not followed\n"},
  };
  for (const Case& c : cases) {
    try {
      OpenPrinterPath(c.path);
      ADD_FAILURE() << c.path << " was followed";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), "Device unavailable");
      EXPECT_EQ(failure.detail(), c.detail);
    }
  }
}

TEST(OpenPrinterPathTest, WhatWasJudgedIsWhatIsWrittenEvenWhenItsNameIsSwapped) {
  TempFolder dir;
  WriteFileText(dir / "judged.prn", "");
  WriteFileText(dir / "other.prn", "");
  const OpenedPath opened = OpenPrinterPath(dir / "judged.prn");
  // The judged file loses its only name here but lives on through the descriptor in `opened`.
  fs::rename(dir / "other.prn", dir / "judged.prn");  // swapped after the judging
  const UniqueFd fd = ReopenForWriting(opened, O_WRONLY | O_APPEND);
  ASSERT_EQ(::write(fd.get(), "x", 1), 1);
  // The name now leads to the file that was other.prn. Opening by name would have put the "x"
  // there, so it must still be empty.
  EXPECT_EQ(test_support::FileText(dir / "judged.prn"), "");
}

}  // namespace
}  // namespace rollbook
