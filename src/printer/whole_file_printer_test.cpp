/*
 * Drives the PDF file opener against real files in a temporary folder and checks what is left on
 * disk. Output goes through Open, Write and EndRun, and the target may change only at the last of
 * these, so the tests look before it, after it, and when it is never called. Refusals come out of
 * Open, before a byte is written, and are compared as the full line the user would see. Listing
 * the folder as well as reading the target shows whether a temporary file was left behind.
 */
#include "printer/whole_file_printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "base/failure.h"
#include "printer/make_printer_opener.h"
#include "test_support/printer_files.h"

namespace rollbook {
namespace {

using test_support::FailureLineOf;
using test_support::FileText;
using test_support::TempFolder;
using test_support::WriteFileText;

// Sorted, as a directory is iterated in no set order. Names starting with a dot are listed too, so
// a leftover hidden temporary file would show.
std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

mode_t Mode(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(WholeFilePrinterTest, TheFileTakesItsNameOnlyWhenTheRunEnds) {
  TempFolder dir;
  const std::string target = dir / "labels.pdf";
  // The first pass makes a new file, the second replaces one; the removal at the end of the pass
  // gives the second an empty folder to start from.
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed);
    if (existed) {
      WriteFileText(target, "old");
      ::chmod(target.c_str(), 0600);
    }
    auto file = MakePdfFileOpener(target)->Open();
    file->BeginRun("Labels");
    // The length is given because the text holds a NUL: a plain literal would stop after the 4
    // bytes of "%PDF". With the 5 bytes of "%%EOF", 12 are expected in the end.
    file->Write(std::string("%PDF\0\r\n", 7));
    file->Write("%%EOF");
    EXPECT_EQ(FileText(target), existed ? "old" : "");
    // Holds where the folder's file system has unnamed files; the hidden named fallback would be
    // counted here.
    EXPECT_EQ(Names(dir.path()).size(), existed ? 1u : 0u) << "nothing named beside it";
    file->EndRun();
    EXPECT_EQ(FileText(target), std::string("%PDF\0\r\n%%EOF", 12));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"labels.pdf"});
    // A new file is made as the umask has it; one replaced keeps its permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 a new file gets 0644.
    EXPECT_EQ(Mode(target), existed ? 0600u : 0666u & ~mask);
    std::filesystem::remove(target);
  }
}

TEST(WholeFilePrinterTest, ARunThatDoesNotEndLeavesTheTargetAsItWas) {
  TempFolder dir;
  const std::string target = dir / "labels.pdf";
  {
    // The inner scope destroys the printer without EndRun, which drops the output.
    auto file = MakePdfFileOpener(target)->Open();
    file->Write("%PDF half");
  }
  EXPECT_TRUE(Names(dir.path()).empty());
  WriteFileText(target, "old");
  {
    auto file = MakePdfFileOpener(target)->Open();
    file->Write("%PDF half");
  }
  EXPECT_EQ(FileText(target), "old");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"labels.pdf"});
}

// As a printer path: one's own link is followed and the file it leads to replaced; another
// user's link, in the last name or a folder's, is refused and nothing is written.
TEST(WholeFilePrinterTest, LinksAreJudgedAsOnAPrinterPath) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "elsewhere");
  WriteFileText(dir / "elsewhere/file", "kept");
  std::filesystem::create_symlink(dir / "elsewhere/file", dir / "labels.pdf");
  auto file = MakePdfFileOpener(dir / "labels.pdf")->Open();
  file->Write("new");
  file->EndRun();
  // The rename lands in the folder the link leads to, so the link itself stays.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "labels.pdf"));
  EXPECT_EQ(FileText(dir / "elsewhere/file"), "new");
  EXPECT_EQ(Names(dir / "elsewhere"), std::vector<std::string>{"file"});

  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  constexpr uid_t kNobody = 65534;
  std::filesystem::create_symlink(dir / "elsewhere/file", dir / "planted.pdf");
  std::filesystem::create_symlink(dir / "elsewhere", dir / "spool");
  for (const char* link : {"planted.pdf", "spool"}) {
    // lchown changes the link's own owner; chown would follow it and give away what it leads to.
    ASSERT_EQ(::lchown((dir / link).c_str(), kNobody, kNobody), 0);
  }
  for (const auto& [path, line] :
       {std::pair{dir / "planted.pdf", "a link of another user (uid 65534), not followed"},
        std::pair{dir / "spool/new.pdf",
                  "the link spool of another user (uid 65534), not followed"}}) {
    const std::string target = path;
    EXPECT_EQ(FailureLineOf([&target] { MakePdfFileOpener(target)->Open(); }),
              "rollbook: " + target + ": " + line + "\n");
  }
  EXPECT_EQ(FileText(dir / "elsewhere/file"), "new");
  EXPECT_EQ(Names(dir / "elsewhere"), std::vector<std::string>{"file"});
}

TEST(WholeFilePrinterTest, RefusesNamingTheFileAndTheReason) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  WriteFileText(dir / "USERS.DAT", "members");
  PrinterOptions options;
  // The options keep only a pointer into this string, so it must outlive them.
  const std::string user_file = dir / "USERS.DAT";
  options.user_file = user_file.c_str();
  struct Case {
    std::string path;
    std::string line;
  };
  // "folder/" exists, so it is refused as a directory before the trailing slash is looked at; that
  // check is only for a target not there.
  const Case cases[] = {
      {dir / "missing/labels.pdf", "No such file or directory"},
      {dir / "folder", "Is a directory"},
      {dir / "folder/", "Is a directory"},
      {dir / "pipe", "not a regular file"},
      {user_file, "the user file is never written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FailureLineOf([&] { MakePdfFileOpener(c.path, options)->Open(); }),
              "rollbook: " + c.path + ": " + c.line + "\n");
  }
  EXPECT_EQ(FileText(user_file), "members");
  // Capitals sort before small letters. No temporary file appears, as these refusals come before
  // one is made.
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"USERS.DAT", "folder", "pipe"}));
}

TEST(WholeFilePrinterTest, AFolderThatTakesNoFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  TempFolder dir;
  std::filesystem::create_directory(dir / "closed");
  ::chmod((dir / "closed").c_str(), 0500);
  const std::string target = dir / "closed/labels.pdf";
  // Mode 0500 still lets the folder be searched, so it is making the temporary file that fails.
  // EACCES does not lead to the named fallback.
  EXPECT_EQ(FailureLineOf([&] { MakePdfFileOpener(target)->Open(); }),
            "rollbook: " + target + ": Permission denied\n");
}

}  // namespace
}  // namespace rollbook
