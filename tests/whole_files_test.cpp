// Every file the program writes whole (a workbook, the PDF pages) against the targets an
// operator may get wrong and an attacker may plant: the user file by any name, devices, FIFOs,
// sockets, folders, another user's link, standard output appended to, modes and owners, a kill
// at any moment, a name as long as a name can be, a disk that fills.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support/end_to_end/reliability_support.h"
#include "test_support/printer_files.h"
#include "test_support/sanitizers.h"
#include "test_support/temp_folder.h"

namespace rollbook {
namespace {

using test_support::kSanitized;

namespace fs = std::filesystem;
using test_support::FileText;
using test_support::NumberedMembers;
using test_support::TempFolder;
using test_support::WriteFileText;

// One kind of whole file: the arguments that write it to `target`, and how its bytes begin.
struct Destination {
  const char* name;
  std::function<std::vector<std::string>(const std::string& target)> arguments;
  std::string_view magic;
};

const Destination kDestinations[] = {
    {"workbook",
     [](const std::string& t) {
       return std::vector<std::string>{"export", "--xlsx", t};
     },
     "PK"},
    {"PDF",
     [](const std::string& t) {
       return std::vector<std::string>{"labels",  "--from", "-32768", "--to", "32767",
                                       "--sheet", "5160",   "--pdf",  t};
     },
     "%PDF"},
};

// How the program is started.
struct Launch {
  std::vector<std::string> arguments;
  fs::path folder;
  mode_t umask = 022;
  // Standard output and error: files opened for appending (a folder of the test's otherwise).
  std::string out_path;
  std::string err_path;
  // Run in the child before the program starts, its standard descriptors in place; false
  // skips the run (exit 77).
  std::function<bool()> prepare;
  // Killed with SIGKILL this long after the start, unless it ended before.
  std::optional<std::chrono::microseconds> kill_after;
};

struct Ended {
  int status = -1;  // the exit status; 128 + N for a signal; 77 for a skipped run
  std::string out;
  std::string err;
};

Ended Start(const Launch& launch) {
  const TempFolder outputs;
  const std::string out = launch.out_path.empty() ? outputs / "out" : launch.out_path;
  const std::string err = launch.err_path.empty() ? outputs / "err" : launch.err_path;
  const pid_t child = ::fork();
  if (child == 0) {
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out_fd < 0 || err_fd < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0) ::_exit(126);
    // The program gets the three standard descriptors and nothing else of the test's.
    ::close_range(3, ~0U, 0);
    if (launch.prepare && !launch.prepare()) ::_exit(77);
    ::umask(launch.umask);
    if (::chdir(launch.folder.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(ROLLBOOK_PROGRAM)};
    for (const std::string& argument : launch.arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(ROLLBOOK_PROGRAM, argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (launch.kill_after) {
    std::this_thread::sleep_for(*launch.kill_after);
    ::kill(child, SIGKILL);
  }
  ::waitpid(child, &status, 0);
  Ended ended;
  ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (launch.out_path.empty()) ended.out = FileText(out);
  if (launch.err_path.empty()) ended.err = FileText(err);
  return ended;
}

// What a folder holds, as far as a write could change it: each name's type, file, mode,
// owner and bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    std::string seen = std::to_string(info.st_mode) + " " + std::to_string(info.st_ino) + " " +
                       std::to_string(info.st_uid) + " " + std::to_string(info.st_rdev);
    if (S_ISREG(info.st_mode)) seen += " " + FileText(entry.path());
    if (S_ISLNK(info.st_mode)) seen += " -> " + fs::read_symlink(entry.path()).string();
    if (S_ISDIR(info.st_mode)) seen += " [" + std::to_string(Snapshot(entry.path()).size()) + "]";
    entries[entry.path().filename()] = seen;
  }
  return entries;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool IsOneLine(const std::string& text) {
  return text.starts_with("rollbook: ") && text.find('\n') == text.size() - 1 &&
         std::none_of(text.begin(), text.end() - 1,
                      [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

constexpr uid_t kOtherUser = 4242;

// A hostile or awkward target in `board` (the folder of the user file), made by `make`; the
// program is started in `board` with the arguments the destination gives for the target.
struct Target {
  const char* name;
  std::function<std::string(const fs::path& board)> make;
  // The program writes the file (status 0, the target a whole file of its kind), or refuses it
  // (status 1, one line naming it, the board folder as it was).
  bool written;
  std::function<void(const fs::path& board, const std::string& target)> check = {};
  mode_t umask = 022;
  // Started in another folder, with -C and the board.
  bool from_elsewhere = false;
};

std::string MakeUserFileLink(const fs::path& board, bool hard) {
  if (hard) {
    fs::create_hard_link(board / "USERS.DAT", board / "hard");
    return "hard";
  }
  fs::create_symlink("USERS.DAT", board / "soft");
  return "soft";
}

// Another user's link to a folder, in a folder anyone may write to (as /tmp is).
std::string MakeOthersFolderLink(const fs::path& board) {
  fs::create_directory(board / "shared");
  fs::permissions(board / "shared", fs::perms::all | fs::perms::sticky_bit);
  fs::create_directory(board / "elsewhere");
  fs::create_directory_symlink(board / "elsewhere", board / "shared" / "planted");
  ::lchown((board / "shared" / "planted").c_str(), kOtherUser, kOtherUser);
  return "shared/planted/out";
}

std::string MakeSocket(const fs::path& board) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = board / "socket";
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
  return "socket";
}

const Target kTargets[] = {
    {"the user file by name", [](const fs::path&) { return "USERS.DAT"; }, false},
    {"the user file through ./", [](const fs::path&) { return "./USERS.DAT"; }, false},
    {"the user file with -C", [](const fs::path&) { return "USERS.DAT"; }, false, {}, 022, true},
    {"the user file through a folder's ..",
     [](const fs::path& board) {
       fs::create_directory(board / "sub");
       return "sub/../USERS.DAT";
     },
     false},
    {"a link to the user file", [](const fs::path& b) { return MakeUserFileLink(b, false); },
     false},
    {"a hard link of the user file", [](const fs::path& b) { return MakeUserFileLink(b, true); },
     false},
    {"a device node",
     [](const fs::path& board) {
       ::mknod((board / "node").c_str(), S_IFCHR | 0666, makedev(1, 3));
       return "node";
     },
     false},
    {"a FIFO",
     [](const fs::path& board) {
       ::mkfifo((board / "fifo").c_str(), 0666);
       return "fifo";
     },
     false},
    {"a socket", MakeSocket, false},
    {"a folder", [](const fs::path&) { return "."; }, false},
    {"another user's folder link", MakeOthersFolderLink, false},
    {"a name with a line end and ESC", [](const fs::path&) { return "missing/a\nb\x1b[2J.out"; },
     false},
    {"one's own link to a file, whose file is replaced",
     [](const fs::path& board) {
       WriteFileText(board / "old", "old");
       fs::create_symlink("old", board / "mine");
       return "mine";
     },
     true,
     [](const fs::path& board, const std::string&) {
       EXPECT_TRUE(fs::is_symlink(board / "mine")) << "the link stays a link";
     }},
    {"a 0600 file of another owner",
     [](const fs::path& board) {
       WriteFileText(board / "old", "old");
       ::chmod((board / "old").c_str(), 0600);
       ::chown((board / "old").c_str(), kOtherUser, kOtherUser);
       return "old";
     },
     true,
     [](const fs::path& board, const std::string& target) {
       EXPECT_EQ(ModeOf(board / target), 0600u);
       struct stat info {};
       ::stat((board / target).c_str(), &info);
       EXPECT_EQ(info.st_uid, kOtherUser);
     }},
    {"a new file under umask 077", [](const fs::path&) { return "new"; }, true,
     [](const fs::path& board, const std::string& target) {
       EXPECT_EQ(ModeOf(board / target), 0600u);
     },
     077},
    {"a new file under umask 022", [](const fs::path&) { return "new"; }, true,
     [](const fs::path& board, const std::string& target) {
       EXPECT_EQ(ModeOf(board / target), 0644u);
     }},
    {"a name of 255 bytes", [](const fs::path&) { return std::string(255, 'n'); }, true},
};

// The escaped form of a target in the program's line.
std::string Escaped(const std::string& target) {
  std::string escaped;
  for (const char c : target) {
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\x1b') {
      escaped += "\\e";
    } else {
      escaped += c;
    }
  }
  return target.empty() ? "''" : escaped;
}

TEST(WholeFilesTest, EveryDestinationAgainstEveryTarget) {
  for (const Destination& destination : kDestinations) {
    for (const Target& target : kTargets) {
      SCOPED_TRACE(std::string(destination.name) + ", " + target.name);
      const TempFolder board;
      WriteFileText(board / "USERS.DAT", NumberedMembers(30));
      const std::string path = target.make(board.path());
      const auto before = Snapshot(board.path());
      const TempFolder elsewhere;
      Launch launch;
      launch.arguments = destination.arguments(path);
      launch.folder = target.from_elsewhere ? elsewhere.path() : board.path();
      launch.umask = target.umask;
      if (target.from_elsewhere) {
        launch.arguments.insert(launch.arguments.begin(), {"-C", board.path().string()});
      }
      const Ended ended = Start(launch);
      EXPECT_EQ(ended.out, "");
      if (target.written) {
        EXPECT_EQ(ended.status, 0) << ended.err;
        EXPECT_EQ(ended.err, "");
        EXPECT_TRUE(FileText(board / path).starts_with(destination.magic));
        auto after = Snapshot(board.path());
        EXPECT_EQ(after.size(), before.size() + (before.contains(path) ? 0 : 1))
            << "nothing beside the target";
      } else {
        EXPECT_EQ(ended.status, 1);
        EXPECT_TRUE(IsOneLine(ended.err)) << ended.err;
        EXPECT_TRUE(ended.err.starts_with("rollbook: " + Escaped(path) + ": ")) << ended.err;
        EXPECT_EQ(Snapshot(board.path()), before) << "the folder as it was";
      }
      if (target.check) target.check(board.path(), path);
      EXPECT_EQ(FileText(board / "USERS.DAT"), NumberedMembers(30));
    }
  }
}

// Arguments and paths with line ends, ESC and BEL come back in the refusals escaped: each
// failure is its lines, and nothing reaches the terminal as a sequence.
TEST(WholeFilesTest, RefusalsEscapeTheControlBytesOfArgumentsAndPaths) {
  struct Case {
    std::vector<std::string> arguments;
    std::string escaped;  // what the first line holds
  };
  const Case cases[] = {
      {{"\x1b[2Jx"}, "'\\e[2Jx'"},
      {{"report", "a\nb"}, "'a\\nb'"},
      {{"report", "city", "--text", "\x1b]0;title\x07"}, "'\\e]0;title\\x07'"},
      {{"report", "complete", "--printer", "/missing/\x1b[2J\n"}, "/missing/\\e[2J\\n"},
      {{"export", "--xlsx", "/missing/a\nb\x1b.xlsx"}, "/missing/a\\nb\\e.xlsx"},
      {{"labels", "-f1", "-t2", "--sheet", "5160", "--pdf", "/missing/\x07.pdf"},
       "/missing/\\x07.pdf"},
      {{"-C", "/missing/\x1b", "export"}, "/missing/\\e"},
      {{"labels", "-f1", "-t2", "--sheet", "custom:page=\x1b,grid=1x1,label=1x1in", "--pdf",
        "l.pdf"},
       "\\e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escaped);
    const TempFolder board;
    WriteFileText(board / "USERS.DAT", NumberedMembers(3));
    Launch launch;
    launch.arguments = c.arguments;
    launch.folder = board.path();
    const Ended ended = Start(launch);
    EXPECT_NE(ended.status, 0);
    const std::string first = ended.err.substr(0, ended.err.find('\n') + 1);
    EXPECT_TRUE(IsOneLine(first)) << ended.err;
    EXPECT_NE(first.find(c.escaped), std::string::npos) << ended.err;
    EXPECT_TRUE(std::none_of(ended.err.begin(), ended.err.end(), [](char byte) {
      return byte != '\n' && (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f);
    })) << ended.err;
  }
}

// However few descriptors the program may open, a whole file is written or refused with the
// program's one line: never the libraries' own lines nor a wrong reason.
TEST(WholeFilesTest, TooFewDescriptorsEndWithTheProgramsOneLine) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' runtime itself opens files in every check";
  for (const Destination& destination : kDestinations) {
    int written = 0;
    // Below five the program cannot start its event loop, and says so.
    for (rlim_t descriptors = 5; descriptors <= 16; ++descriptors) {
      SCOPED_TRACE(std::string(destination.name) + ", " + std::to_string(descriptors));
      const TempFolder board;
      WriteFileText(board / "USERS.DAT", NumberedMembers(30));
      Launch launch;
      launch.arguments = destination.arguments("out");
      launch.folder = board.path();
      launch.prepare = [descriptors] {
        const rlimit limit{descriptors, descriptors};
        return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
      };
      const Ended ended = Start(launch);
      if (ended.status == 0) {
        ++written;
        EXPECT_EQ(ended.err, "");
        EXPECT_TRUE(FileText(board / "out").starts_with(destination.magic));
      } else {
        EXPECT_EQ(ended.status, 1);
        EXPECT_TRUE(IsOneLine(ended.err) && ended.err.ends_with(": Too many open files\n"))
            << ended.err;
        EXPECT_EQ(Names(board.path()), std::vector<std::string>{"USERS.DAT"});
      }
    }
    EXPECT_GT(written, 0);
  }
}

// A private mount namespace with a /dev of its own, holding only the links to the standard
// descriptors: what the program does there cannot reach the machine's /dev.
bool PrivateDeviceFolder() {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (::mount("none", "/dev", "tmpfs", 0, "size=64k,mode=755") != 0) return false;
  return ::symlink("/proc/self/fd/1", "/dev/stdout") == 0 &&
         ::symlink("/proc/self/fd/2", "/dev/stderr") == 0 &&
         ::symlink("/proc/self/fd", "/dev/fd") == 0;
}

// Nothing is made or replaced among the devices: a node there and a new name there are both
// refused (in a /dev of the test's own).
TEST(WholeFilesTest, NothingIsMadeOrReplacedAmongTheDevices) {
  for (const Destination& destination : kDestinations) {
    for (const char* target : {"/dev/null", "/dev/new.out"}) {
      SCOPED_TRACE(std::string(destination.name) + ", " + target);
      const TempFolder board;
      WriteFileText(board / "USERS.DAT", NumberedMembers(3));
      Launch launch;
      launch.arguments = destination.arguments(target);
      launch.folder = board.path();
      launch.prepare = [] {
        return PrivateDeviceFolder() && ::mknod("/dev/null", S_IFCHR | 0666, makedev(1, 3)) == 0;
      };
      const Ended ended = Start(launch);
      if (ended.status == 77) GTEST_SKIP() << "no private mount namespace here";
      EXPECT_EQ(ended.status, 1);
      EXPECT_TRUE(IsOneLine(ended.err) && ended.err.starts_with("rollbook: " + std::string(target)))
          << ended.err;
    }
  }
}

// "-", /dev/stdout and /dev/fd/1 are standard output: a log opened for appending gets the file
// after its earlier lines, and stays the same file; /dev/stderr's link to a log is refused.
TEST(WholeFilesTest, StandardOutputAppendedToIsNeverReplaced) {
  for (const Destination& destination : kDestinations) {
    for (const char* name : {"-", "/dev/stdout", "/dev/fd/1", "/dev/stderr"}) {
      SCOPED_TRACE(std::string(destination.name) + ", " + name);
      const TempFolder board;
      WriteFileText(board / "USERS.DAT", NumberedMembers(30));
      const TempFolder logs;
      WriteFileText(logs / "out.log", "earlier\n");
      WriteFileText(logs / "err.log", "earlier\n");
      struct stat out_before {
      }, err_before{};
      ::stat((logs / "out.log").c_str(), &out_before);
      ::stat((logs / "err.log").c_str(), &err_before);
      Launch launch;
      launch.arguments = destination.arguments(name);
      launch.folder = board.path();
      launch.out_path = logs / "out.log";
      launch.err_path = logs / "err.log";
      launch.prepare = PrivateDeviceFolder;
      const Ended ended = Start(launch);
      if (ended.status == 77) GTEST_SKIP() << "no private mount namespace here";
      const std::string out = FileText(logs / "out.log");
      const std::string err = FileText(logs / "err.log");
      if (std::string_view(name) == "/dev/stderr") {
        EXPECT_EQ(ended.status, 1);
        EXPECT_EQ(out, "earlier\n");
        EXPECT_TRUE(err.starts_with("earlier\nrollbook: /dev/stderr: ")) << err;
        EXPECT_TRUE(IsOneLine(err.substr(8))) << err;
      } else {
        EXPECT_EQ(ended.status, 0) << err;
        EXPECT_EQ(err, "earlier\n");
        EXPECT_TRUE(out.starts_with("earlier\n" + std::string(destination.magic))) << out.size();
      }
      struct stat out_after {
      }, err_after{};
      ::stat((logs / "out.log").c_str(), &out_after);
      ::stat((logs / "err.log").c_str(), &err_after);
      EXPECT_EQ(out_after.st_ino, out_before.st_ino) << "the same file";
      EXPECT_EQ(err_after.st_ino, err_before.st_ino) << "the same file";
      EXPECT_EQ(Names(board.path()), std::vector<std::string>{"USERS.DAT"});
    }
  }
}

// Killed at any moment, the program leaves the old file as it was or the whole new one, and
// nothing beside it.
TEST(WholeFilesTest, AKillAtAnyMomentLeavesTheOldFileOrTheNewOneAndNothingElse) {
  const std::string members = NumberedMembers(20000);
  for (const Destination& destination : kDestinations) {
    for (const int micros : {0, 500, 2000, 5000, 10000, 20000, 40000, 80000, 160000}) {
      SCOPED_TRACE(std::string(destination.name) + ", killed after " + std::to_string(micros) +
                   " us");
      const TempFolder board;
      WriteFileText(board / "USERS.DAT", members);
      WriteFileText(board / "out", "old");
      Launch launch;
      launch.arguments = destination.arguments("out");
      launch.folder = board.path();
      launch.kill_after = std::chrono::microseconds(micros);
      const Ended ended = Start(launch);
      EXPECT_TRUE(ended.status == 128 + SIGKILL || ended.status == 0) << ended.status;
      EXPECT_EQ(Names(board.path()), (std::vector<std::string>{"USERS.DAT", "out"}));
      const std::string text = FileText(board / "out");
      EXPECT_TRUE(text == "old" || text.starts_with(destination.magic)) << text.substr(0, 10);
    }
  }
}

// The members of a workbook as Python's zipfile reads them, with their checksums, but for the
// one that holds the time it was made; nullopt without Python.
std::optional<std::string> Members(const fs::path& workbook) {
  constexpr const char* kPython = "/usr/bin/python3";
  if (::access(kPython, X_OK) != 0) return std::nullopt;
  const TempFolder told;
  const std::string script =
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1]) as z:\n"
      "    for i in z.infolist():\n"
      "        if i.filename != 'docProps/core.xml':\n"
      "            print(i.filename, i.file_size, '%08x' % i.CRC, len(z.read(i.filename)))\n";
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open((told / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execl(kPython, kPython, "-c", script.c_str(), workbook.c_str(), nullptr);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return (WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "unreadable: ") +
         FileText(told / "out");
}

// What a run on the small disk left, copied out of its mount namespace.
struct DiskRun {
  int status = -1;
  std::string err;
  std::vector<std::string> names;
  std::vector<std::string> scratch;  // what is left in the folder of the library's files
};

// In a private mount namespace: a 200 KiB file system at `disk` holding the user file, an old
// workbook and `fill` bytes of something else, the folder of the library's temporary files on
// it too; the export written over the old workbook. What it left is copied into `results`.
DiskRun ExportOnASmallDisk(const fs::path& disk, const fs::path& results,
                           const std::string& members, std::size_t fill) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", disk.c_str(), "tmpfs", 0, "size=200k") != 0) {
      ::_exit(77);
    }
    WriteFileText(disk / "USERS.DAT", members);
    WriteFileText(disk / "out.xlsx", "old");
    fs::create_directory(disk / "scratch");
    {
      std::ofstream filler(disk / "filler", std::ios::binary);
      filler << std::string(fill, 'f');
    }
    const std::string scratch = disk / "scratch";
    ::setenv("TMPDIR", scratch.c_str(), 1);
    Launch launch;
    launch.arguments = {"export", "--xlsx", "out.xlsx"};
    launch.folder = disk;
    launch.out_path = results / "out";
    launch.err_path = results / "err";
    const Ended ended = Start(launch);
    WriteFileText(results / "status", std::to_string(ended.status));
    std::string names;
    for (const std::string& name : Names(disk)) names += name + "\n";
    WriteFileText(results / "names", names);
    std::string left;
    for (const std::string& name : Names(disk / "scratch")) left += name + "\n";
    WriteFileText(results / "scratch", left);
    fs::copy_file(disk / "out.xlsx", results / "out.xlsx", fs::copy_options::overwrite_existing);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  DiskRun run;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
  run.status = std::stoi(FileText(results / "status"));
  run.err = FileText(results / "err");
  for (const auto* list : {"names", "scratch"}) {
    std::istringstream lines(FileText(results / list));
    for (std::string line; std::getline(lines, line);) {
      (std::string_view(list) == "names" ? run.names : run.scratch).push_back(line);
    }
  }
  return run;
}

// However full the disk is, the workbook is the one of a run with room, or the run fails with
// one line and leaves the old workbook as it was and nothing else.
TEST(WholeFilesTest, AFillingDiskGivesTheWholeWorkbookOrOneLineAndTheOldFile) {
  const std::string members = NumberedMembers(80);
  const TempFolder roomy;
  WriteFileText(roomy / "USERS.DAT", members);
  Launch launch;
  launch.arguments = {"export", "--xlsx", "out.xlsx"};
  launch.folder = roomy.path();
  ASSERT_EQ(Start(launch).status, 0);
  const auto whole = Members(roomy / "out.xlsx");
  if (!whole) GTEST_SKIP() << "/usr/bin/python3 is missing";
  ASSERT_FALSE(whole->starts_with("unreadable")) << *whole;
  int written = 0, refused = 0;
  for (std::size_t fill = 0; fill <= 200 * 1024; fill += 2 * 1024) {
    SCOPED_TRACE("filled with " + std::to_string(fill / 1024) + " KiB");
    const TempFolder disk;
    const TempFolder results;
    const DiskRun run = ExportOnASmallDisk(disk.path(), results.path(), members, fill);
    if (run.status == 77) GTEST_SKIP() << "no private mount namespace here";
    const std::vector<std::string> names = {"USERS.DAT", "filler", "out.xlsx", "scratch"};
    if (run.status == 0) {
      ++written;
      EXPECT_EQ(Members(results / "out.xlsx"), whole);
    } else {
      ++refused;
      EXPECT_EQ(run.status, 1);
      // The program's line ends what is said; the library may have said why before it, in
      // lines of its own, when its last write into the full disk failed.
      const std::size_t last = run.err.rfind('\n', run.err.size() - 2);
      const std::string line = run.err.substr(last == std::string::npos ? 0 : last + 1);
      EXPECT_TRUE(IsOneLine(line) && line.starts_with("rollbook: out.xlsx: ")) << run.err;
      EXPECT_EQ(FileText(results / "out.xlsx"), "old");
    }
    EXPECT_EQ(run.names, names);
    EXPECT_EQ(run.scratch, std::vector<std::string>{});
  }
  EXPECT_GT(written, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace rollbook
