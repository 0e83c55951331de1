#include "printer/printer_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "test_support/printer_files.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

constexpr uid_t kNobody = 65534;

TEST(FollowPrinterLinksTest, OwnLinksAreFollowedToTheirEnd) {
  TempFolder dir;
  fs::create_directory(dir / "sub");
  fs::create_symlink("sub/middle", dir / "first");        // relative to the link's folder
  fs::create_symlink("../last.txt", dir / "sub/middle");  // from inside sub
  fs::create_symlink(dir / "absolute.txt", dir / "absolute");
  struct Case {
    std::string path;
    std::string followed;
  };
  const Case cases[] = {
      {dir / "first", dir / "sub/../last.txt"},
      {dir / "absolute", dir / "absolute.txt"},
      {dir / "plain.txt", dir / "plain.txt"},  // no link, missing: as it is
      {"relative.txt", "relative.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fs::path(FollowPrinterLinks(c.path)).lexically_normal(),
              fs::path(c.followed).lexically_normal())
        << c.path;
  }
}

TEST(FollowPrinterLinksTest, ALinkOfAnotherUserIsRefusedWithTheReason) {
  TempFolder dir;
  fs::create_symlink(dir / "chosen.txt", dir / "planted");
  fs::create_symlink(dir / "planted", dir / "own");
  if (::lchown((dir / "planted").c_str(), kNobody, kNobody) != 0 || ::geteuid() == kNobody) {
    GTEST_SKIP() << "giving a link to another user needs root";
  }
  for (const std::string& path : {dir / "planted", dir / "own"}) {
    try {
      FollowPrinterLinks(path);
      ADD_FAILURE() << path << " was followed";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), "Device unavailable");
      const std::string link = path == dir / "planted" ? "a link" : "the link " + dir / "planted";
      EXPECT_EQ(failure.detail(), link + " of another user (uid 65534), not followed\n");
    }
  }
  EXPECT_FALSE(fs::exists(dir / "chosen.txt"));
}

TEST(InDeviceFolderTest, TheResolvedFolderDecides) {
  TempFolder dir;
  fs::create_directory_symlink("/dev", dir / "devices");
  struct Case {
    std::string path;
    bool in_dev;
  };
  const Case cases[] = {
      {"/dev/lp0", true},
      {"//dev/lp0", true},
      {"/./dev/lp0", true},
      {"/tmp/../dev/lp0", true},
      {"/dev/no-such-folder/lp0", false},  // opening it fails anyway
      {"/dev/shm/x", true},
      {dir / "devices/lp0", true},
      {"/dev/../tmp/x", false},
      {"/devices/lp0", false},
      {dir / "x", false},
      {"x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(InDeviceFolder(c.path), c.in_dev) << c.path;
}

}  // namespace
}  // namespace rollbook
