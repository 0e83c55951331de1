// The command line as a script meets it, run by the built program: -C, standard output as the
// printer into a pipe, a file and a terminal, standard output closed, full or left early by its
// reader, printer paths through links of other users and links swapped between runs, the
// program's own terminal and the user file reached by any name, and a search text in an 8-bit
// locale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "test_support/printer_files.h"
#include "test_support/pseudo_terminal.h"
#include "test_support/temp_folder.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;
using test_support::FileText;
using test_support::PseudoTerminal;
using test_support::TempFolder;
using test_support::WriteFileText;

constexpr uid_t kNobody = 65534;
constexpr int kPatienceMs = 10'000;

// Where the program's standard output goes.
enum class Output {
  kPipe,        // a pipe the test reads to its end
  kClosedPipe,  // a pipe whose reader is gone before the program starts
  kClosed,      // no descriptor 1 at all
  kFile,        // the file `output_file`
  kTerminal,    // a pseudo-terminal, the program's controlling terminal
};

struct Launch {
  fs::path folder;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment = {};
  Output output = Output::kPipe;
  fs::path output_file = {};
  // A pseudo-terminal made the program's controlling terminal while 0 to 2 point elsewhere.
  const PseudoTerminal* controlling = nullptr;
  // The file size limit (RLIMIT_FSIZE) in bytes, none when 0.
  rlim_t file_size_limit = 0;
  // The test reads this many bytes of the output, then closes its end (| head -c N).
  std::optional<std::size_t> reader_takes = std::nullopt;
};

struct Ended {
  int status = -1;
  std::string out;
  std::string err;
};

[[noreturn]] void StartProgram(const Launch& launch, int out, int err, const PseudoTerminal* tty) {
  ::setsid();
  if (tty != nullptr) {
    // Opened without O_NOCTTY by a session leader: it becomes the controlling terminal.
    const int slave = ::open(tty->slave_path().c_str(), O_RDWR);
    if (launch.output == Output::kTerminal) out = slave;
    if (launch.output != Output::kTerminal && slave > 2) ::close(slave);
  }
  const int null = ::open("/dev/null", O_RDONLY);
  ::dup2(null, STDIN_FILENO);
  if (launch.output == Output::kClosed) {
    ::close(STDOUT_FILENO);
  } else {
    ::dup2(out, STDOUT_FILENO);
  }
  ::dup2(err, STDERR_FILENO);
  if (launch.file_size_limit != 0) {
    const rlimit limit{launch.file_size_limit, launch.file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (::chdir(launch.folder.c_str()) != 0) ::_exit(126);
  ::unsetenv("ROLLBOOK_PRINTER");
  for (const auto& [name, value] : launch.environment) ::setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv{const_cast<char*>(ROLLBOOK_PROGRAM)};
  for (const std::string& argument : launch.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  ::execv(ROLLBOOK_PROGRAM, argv.data());
  ::_exit(127);
}

// Reads `fd` to its end (or `limit` bytes), within the patience.
std::string ReadAll(int fd, std::optional<std::size_t> limit = std::nullopt) {
  std::string text;
  char buffer[4096];
  while (!limit || text.size() < *limit) {
    pollfd watch{fd, POLLIN, 0};
    if (::poll(&watch, 1, kPatienceMs) <= 0) break;
    const std::size_t room = limit ? std::min(sizeof buffer, *limit - text.size()) : sizeof buffer;
    const ssize_t got = ::read(fd, buffer, room);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

Ended RunProgram(const Launch& launch) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) return {};
  std::optional<PseudoTerminal> own_terminal;
  const PseudoTerminal* tty = launch.controlling;
  if (launch.output == Output::kTerminal && tty == nullptr) {
    own_terminal.emplace();
    tty = &*own_terminal;
  }
  if (launch.output == Output::kClosedPipe) ::close(out_pipe[0]);
  int out = out_pipe[1];
  if (launch.output == Output::kFile) {
    out = ::open(launch.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  const pid_t child = ::fork();
  if (child == 0) StartProgram(launch, out, err_pipe[1], tty);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (out != out_pipe[1]) ::close(out);
  Ended ended;
  if (launch.output == Output::kTerminal) {
    ended.out = tty->ReadMaster(SIZE_MAX, std::chrono::milliseconds(500));
  } else if (launch.output != Output::kClosedPipe) {
    ended.out = ReadAll(out_pipe[0], launch.reader_takes);
    ::close(out_pipe[0]);
  }
  ended.err = ReadAll(err_pipe[0]);
  ::close(err_pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return ended;
}

std::string Member(std::string_view first, std::string_view city, std::int16_t level) {
  RecordBuilder record;
  record.FirstName(first).LastName("Member").City(city).State("PA").ZipCode("19104");
  record.SecurityLevel(level);
  return record.Bytes();
}

// A board folder: three members, one of them in Köln (ö is code page 437's byte 94).
struct Board {
  TempFolder folder;
  Board() {
    WriteFileText(folder / "USERS.DAT", Member("Anna", "Springfield", 10) +
                                            Member("J\x81rgen", "K\x94ln", 20) +
                                            Member("Carl", "Kent", 30));
  }
  fs::path path() const { return folder.path(); }
};

// Printer bytes with a report's date line masked: runs a second apart print different dates.
std::string DateMasked(std::string bytes) {
  const std::size_t date = bytes.find("Report Date ");
  if (date != std::string::npos) bytes.replace(date, bytes.find('\r', date) - date, "(date)");
  return bytes;
}

// The printer bytes of a plain run with a printer file, the date line masked.
std::string PrintedBytes(const Board& board, std::vector<std::string> arguments) {
  const fs::path file = board.path() / "reference.prn";
  fs::remove(file);
  arguments.insert(arguments.end(), {"--printer", file.string()});
  const Ended ended = RunProgram({.folder = board.path(), .arguments = arguments});
  EXPECT_EQ(ended.status, 0) << ended.err;
  return DateMasked(FileText(file));
}

// Each spelling prints the bytes of the plain one.
TEST(CommandLineEndToEndTest, EverySpellingPrintsTheBytesOfThePlainOne) {
  const Board board;
  struct Case {
    std::vector<std::string> plain;
    std::vector<std::vector<std::string>> spellings;
  };
  const Case cases[] = {
      {{"report", "security", "--from", "15", "--to", "30"},
       {{"report", "security", "-f", "15", "-t30"},
        {"--fr=15", "report", "--to", "30", "security"},
        {"-f15", "-t", "30", "report", "security"}}},
      {{"labels", "--from", "0", "--to", "99", "--spacing", "0"},
       {{"-s0", "labels", "-f0", "-t99"}, {"labels", "--sp", "0", "--from=0", "--to=99"}}},
      {{"report", "city", "--text", "kEn"}, {{"report", "city", "--te=kEn"}}},
  };
  for (const Case& c : cases) {
    const std::string expected = PrintedBytes(board, c.plain);
    SCOPED_TRACE(c.plain.front());
    EXPECT_FALSE(expected.empty());
    for (const auto& spelling : c.spellings) EXPECT_EQ(PrintedBytes(board, spelling), expected);
  }
}

TEST(CommandLineEndToEndTest, DashCRunsInTheFolderGivenFromAnywhere) {
  const Board board;
  const TempFolder elsewhere;
  const std::string expected = PrintedBytes(board, {"report", "complete"});
  fs::remove(board.path() / "PRINTER.TXT");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-C", board.path().string(), "report", "complete"},
        {"report", "complete", "--directory=" + board.path().string()},
        {"--dir", board.path().string(), "report", "--", "complete"}}) {
    SCOPED_TRACE(arguments.front());
    const Ended ended = RunProgram({.folder = elsewhere.path(), .arguments = arguments});
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_EQ(ended.out, "");
    EXPECT_EQ(DateMasked(FileText(board.path() / "PRINTER.TXT")), expected)
        << "the folder's own PRINTER.TXT";
    fs::remove(board.path() / "PRINTER.TXT");
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  }
  // A relative printer path is the folder's too.
  const Ended relative = RunProgram(
      {.folder = elsewhere.path(),
       .arguments = {"-C", board.path().string(), "report", "complete", "-p", "out.prn"}});
  EXPECT_EQ(relative.status, 0) << relative.err;
  EXPECT_EQ(DateMasked(FileText(board.path() / "out.prn")), expected);
  const Ended missing = RunProgram(
      {.folder = elsewhere.path(), .arguments = {"-C", "no-such-folder", "report", "complete"}});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "rollbook: no-such-folder: No such file or directory\n");
}

// Under -C every line about the user file names its folder, so that a cron mail says which
// board: a missing file, a partial record, and the check's lines.
TEST(CommandLineEndToEndTest, DashCNamesTheFolderInTheLinesAboutTheUserFile) {
  const TempFolder board;
  const TempFolder elsewhere;
  const std::string folder = board.path().string();
  for (const std::string& given : {folder, folder + "/"}) {
    SCOPED_TRACE(given);
    const Ended missing =
        RunProgram({.folder = elsewhere.path(), .arguments = {"-C", given, "report", "complete"}});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "rollbook: " + folder + "/USERS.DAT: No such file or directory\n");
  }
  WriteFileText(board / "USERS.DAT", Member("Anna", "Kent", 1) + std::string(100, 'x'));
  const std::string tail = ": 100 bytes after the last whole record are not a member\n";
  const Ended cut = RunProgram(
      {.folder = elsewhere.path(), .arguments = {"-C", folder, "report", "complete", "-p", "-"}});
  EXPECT_EQ(cut.status, 0);
  EXPECT_EQ(cut.err, "rollbook: " + folder + "/USERS.DAT" + tail);
  EXPECT_NE(cut.out.find("Anna"), std::string::npos);
  const Ended checked =
      RunProgram({.folder = elsewhere.path(), .arguments = {"check", "-C", folder}});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out, folder + "/USERS.DAT" + tail + folder +
                             "/USERS.DAT: 1 record, none that cannot be right, and a partial "
                             "record\n");
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

// The check ends with 0 for a file without fault, 1 for one with, 2 for a wrong argument.
TEST(CommandLineEndToEndTest, TheCheckEndsWithItsStatus) {
  const Board board;
  const Ended whole = RunProgram({.folder = board.path(), .arguments = {"check"}});
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.out, "USERS.DAT: 3 records, none that cannot be right\n");
  RecordBuilder wrong;
  wrong.FirstName("Eve\x1b[2J").TimesOn(-1);
  WriteFileText(board.folder / "USERS.DAT", Member("Anna", "Kent", 1) + wrong.Bytes());
  const Ended faulty = RunProgram({.folder = board.path(), .arguments = {"check"}});
  EXPECT_EQ(faulty.status, 1) << faulty.err;
  EXPECT_EQ(faulty.out,
            "USERS.DAT: record 2: First Name holds control bytes: Eve\\x1b[2J; Times On is -1, "
            "below 0\nUSERS.DAT: 2 records, 1 that cannot be right\n");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"check", "more"}, {"check", "--csv"}}) {
    const Ended refused = RunProgram({.folder = board.path(), .arguments = arguments});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
  }
}

// A locale of ISO-8859-1 made in a temporary folder; `made` is false where localedef cannot.
struct Latin1Locale {
  TempFolder folder;
  bool made = false;
  Latin1Locale() {
    const fs::path locale = folder.path() / "en_US.ISO-8859-1";
    const std::string command =
        "localedef -i en_US -f ISO-8859-1 " + locale.string() + " 2>/dev/null";
    made = std::system(command.c_str()) == 0 && fs::exists(locale);
  }
  std::vector<std::pair<std::string, std::string>> environment() const {
    return {{"LOCPATH", folder.path().string()}, {"LC_ALL", "en_US.ISO-8859-1"}};
  }
};

// The printer bytes of the board's reports as text for people: LF line ends, no NUL bytes
// (the record's fill) and the locale's characters for code page 437's 81 and 94 (ü and ö).
std::string AsText(std::string_view printed, std::string_view u_umlaut, std::string_view o_umlaut) {
  std::string text;
  for (std::size_t at = 0; at < printed.size(); ++at) {
    if (printed.substr(at, 2) == "\r\n" || printed[at] == '\0') continue;
    if (printed[at] == '\x81') {
      text += u_umlaut;
    } else if (printed[at] == '\x94') {
      text += o_umlaut;
    } else {
      text += printed[at];
    }
  }
  return text;
}

// Standard output as the printer is text for people wherever it goes: into a pipe, a file or a
// terminal, in the locale's characters (UTF-8, an 8-bit locale, and the C locale taken as
// UTF-8); the exact printer bytes only to a destination by name.
TEST(CommandLineEndToEndTest, StandardOutputTakesTheTextInTheLocaleWhereverItGoes) {
  const Board board;
  const std::string printed = PrintedBytes(board, {"labels", "--from", "0", "--to", "99"});
  ASSERT_NE(printed.find("J\x81rgen"), std::string::npos);
  const std::string utf8 = AsText(printed, "\xC3\xBC", "\xC3\xB6");
  ASSERT_NE(utf8.find("J\xC3\xBCrgen"), std::string::npos);
  const Latin1Locale latin1;
  struct Locale {
    std::vector<std::pair<std::string, std::string>> environment;
    std::string text;
  };
  std::vector<Locale> locales{{{{"LC_ALL", "C.UTF-8"}}, utf8}, {{{"LC_ALL", "C"}}, utf8}};
  if (latin1.made) locales.push_back({latin1.environment(), AsText(printed, "\xFC", "\xF6")});
  for (const Locale& locale : locales) {
    SCOPED_TRACE(locale.environment.back().second);
    for (const char* name : {"-", "/dev/stdout", "/dev/fd/1"}) {
      SCOPED_TRACE(name);
      const std::vector<std::string> arguments{"labels", "--from",    "0", "--to",
                                               "99",     "--printer", name};
      const Ended piped = RunProgram(
          {.folder = board.path(), .arguments = arguments, .environment = locale.environment});
      EXPECT_EQ(piped.status, 0) << piped.err;
      EXPECT_EQ(piped.err, "");
      EXPECT_EQ(piped.out, locale.text);
      const TempFolder outside;
      const Ended filed = RunProgram({.folder = board.path(),
                                      .arguments = arguments,
                                      .environment = locale.environment,
                                      .output = Output::kFile,
                                      .output_file = outside / "preview.txt"});
      EXPECT_EQ(filed.status, 0) << filed.err;
      EXPECT_EQ(FileText(outside / "preview.txt"), locale.text);
      EXPECT_FALSE(fs::exists(board.path() / "-"));
      EXPECT_FALSE(fs::exists(board.path() / "PRINTER.TXT"));
    }
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ready());
    ASSERT_TRUE(terminal.MakeRaw());
    const Ended shown = RunProgram({.folder = board.path(),
                                    .arguments = {"labels", "-f0", "-t99", "-p-"},
                                    .environment = locale.environment,
                                    .output = Output::kTerminal,
                                    .controlling = &terminal});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, locale.text);
  }
  if (!latin1.made) GTEST_SKIP() << "localedef could not make an ISO-8859-1 locale";
}

// A member's fields that hold terminal sequences reach no reader of the preview as such: the
// control bytes are dropped, on a terminal as into a pipe.
TEST(CommandLineEndToEndTest, APreviewSendsNoControlBytesOfAMember) {
  const TempFolder folder;
  RecordBuilder record;
  record.FirstName("\x1b]0;owned\x07").LastName("\x1b[2JMember").City("Kent\rX\nY");
  WriteFileText(folder / "USERS.DAT", record.Bytes());
  const std::vector<std::string> arguments{"report", "complete", "-p", "-"};
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ready());
  ASSERT_TRUE(terminal.MakeRaw());
  const Ended shown = RunProgram({.folder = folder.path(),
                                  .arguments = arguments,
                                  .environment = {{"LC_ALL", "C.UTF-8"}},
                                  .output = Output::kTerminal,
                                  .controlling = &terminal});
  const Ended piped = RunProgram({.folder = folder.path(), .arguments = arguments});
  for (const Ended* ended : {&shown, &piped}) {
    EXPECT_EQ(ended->status, 0) << ended->err;
    EXPECT_NE(ended->out.find("[2JMember"), std::string::npos) << ended->out;
    EXPECT_NE(ended->out.find("]0;owned"), std::string::npos) << ended->out;
    EXPECT_NE(ended->out.find("KentXY"), std::string::npos) << ended->out;
    for (const char byte : ended->out) {
      EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20)
          << "control byte " << static_cast<int>(byte);
    }
  }
}

TEST(CommandLineEndToEndTest, StandardOutputClosedOrFullIsNamedWithTheReason) {
  const Board board;
  struct Case {
    std::vector<std::string> arguments;
    Output output;
    fs::path file;
    std::string line;
  };
  const std::string closed = "rollbook: standard output: Bad file descriptor\n";
  const std::string full = "rollbook: standard output: No space left on device\n";
  const Case cases[] = {
      {{"report", "complete", "--csv"}, Output::kClosed, {}, closed},
      {{"report", "complete", "--printer", "-"}, Output::kClosed, {}, closed},
      {{"report", "complete", "--csv"}, Output::kFile, "/dev/full", full},
      {{"labels", "-f0", "-t99", "--printer", "/dev/stdout"}, Output::kFile, "/dev/full", full},
      {{"--help"}, Output::kFile, "/dev/full", full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const Ended ended = RunProgram({.folder = board.path(),
                                    .arguments = c.arguments,
                                    .output = c.output,
                                    .output_file = c.file});
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err, c.line);
    EXPECT_FALSE(fs::exists(board.path() / "PRINTER.TXT"));
  }
  // A command that prints elsewhere needs no standard output.
  const Ended printing = RunProgram(
      {.folder = board.path(), .arguments = {"report", "complete"}, .output = Output::kClosed});
  EXPECT_EQ(printing.status, 0) << printing.err;
  EXPECT_TRUE(fs::exists(board.path() / "PRINTER.TXT"));
}

// The exit status of `child` once it has ended; nullopt when it is still running after the
// patience, when it is killed.
std::optional<int> AwaitExit(pid_t child) {
  for (int waited = 0; waited < kPatienceMs; waited += 10) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::usleep(10'000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return std::nullopt;
}

// `| less` left at its first page: the program waits for the reader, and a terminating signal
// still ends it, with whole lines in the pipe.
TEST(CommandLineEndToEndTest, ASignalEndsAPreviewWhoseReaderStoppedWithWholeLinesInThePipe) {
  constexpr std::size_t kRecords = 200'000;
  const TempFolder folder;
  {
    std::string block;
    for (int member = 0; member < 1000; ++member) block += Member("Anna", "Springfield", 10);
    std::ofstream users(folder / "USERS.DAT", std::ios::binary);
    for (std::size_t written = 0; written < kRecords; written += 1000) users << block;
  }
  // The complete list's line of a member as the preview writes it, and the whole report.
  const std::string line =
      std::string("Member") + std::string(10, ' ') + "Anna" + std::string(12, ' ') + "Springfield";
  const std::size_t whole_report = kRecords * line.size();
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  ASSERT_EQ(::pipe2(out_pipe, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(err_pipe, O_CLOEXEC), 0);
  const Launch launch{.folder = folder.path(),
                      .arguments = {"report", "complete", "--printer", "-"}};
  const pid_t child = ::fork();
  if (child == 0) StartProgram(launch, out_pipe[1], err_pipe[1], nullptr);
  ::close(err_pipe[1]);
  std::string out = ReadAll(out_pipe[0], 100'000);
  ASSERT_EQ(out.size(), 100'000u) << "the report did not start";
  // The reader stops; once the pipe takes no more (the test's own write end says so), the
  // program must wait for it.
  pollfd room{out_pipe[1], POLLOUT, 0};
  for (int waited = 0; waited < kPatienceMs && ::poll(&room, 1, 0) == 1; waited += 10) {
    ::usleep(10'000);
  }
  ::close(out_pipe[1]);
  ASSERT_EQ(room.revents & POLLOUT, 0) << "the pipe did not fill";
  ::kill(child, SIGTERM);
  const std::optional<int> status = AwaitExit(child);
  out += ReadAll(out_pipe[0]);
  ::close(out_pipe[0]);
  const std::string err = ReadAll(err_pipe[0]);
  ::close(err_pipe[0]);
  ASSERT_TRUE(status.has_value()) << "the signal did not end the program";
  EXPECT_EQ(*status, 128 + SIGTERM) << err;
  EXPECT_LT(out.size(), whole_report / 4) << "the pass ran on after the signal";
  ASSERT_TRUE(out.ends_with("\n")) << out.substr(out.size() - 80);
  const std::size_t last_line = out.rfind('\n', out.size() - 2) + 1;
  EXPECT_EQ(out.substr(last_line, line.size()), line) << out.substr(last_line);
}

// `| head`: the command ends quietly with 0 when its reader has gone, early or midway.
TEST(CommandLineEndToEndTest, AReaderThatLeavesEarlyEndsTheCommandQuietly) {
  TempFolder folder;
  std::string members;
  for (int number = 0; number < 2000; ++number) members += Member("Many", "Springfield", 1);
  WriteFileText(folder / "USERS.DAT", members);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"report", "complete", "--csv"},
        {"report", "complete", "--printer", "-"},
        {"--help"}}) {
    SCOPED_TRACE(arguments.back());
    const Ended gone = RunProgram(
        {.folder = folder.path(), .arguments = arguments, .output = Output::kClosedPipe});
    EXPECT_EQ(gone.status, 0);
    EXPECT_EQ(gone.err, "");
    const Ended midway =
        RunProgram({.folder = folder.path(), .arguments = arguments, .reader_takes = 10});
    EXPECT_EQ(midway.status, 0);
    EXPECT_EQ(midway.err, "");
    EXPECT_EQ(midway.out.size(), 10u);
  }
}

TEST(CommandLineEndToEndTest, ALinkOfAnotherUserIsNotFollowedInAnyNameAndIsJudgedEachRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  const Board board;
  const TempFolder spool_folder;
  fs::create_directory_symlink(spool_folder.path(), board.path() / "spool");
  ASSERT_EQ(::lchown((board.path() / "spool").c_str(), kNobody, kNobody), 0);
  const Ended through_folder = RunProgram(
      {.folder = board.path(), .arguments = {"report", "complete", "-p", "spool/out.prn"}});
  EXPECT_EQ(through_folder.status, 1);
  EXPECT_EQ(through_folder.err,
            "rollbook: printer spool/out.prn: the link spool of another user (uid 65534), not "
            "followed\n");
  EXPECT_TRUE(fs::is_empty(spool_folder.path()));

  // The last name a link of the user's own, then one of another user put in its place.
  const std::vector<std::string> arguments{"report", "complete", "-p", "out.prn"};
  fs::create_symlink("first.prn", board.path() / "out.prn");
  ASSERT_EQ(RunProgram({.folder = board.path(), .arguments = arguments}).status, 0);
  const std::string printed = FileText(board.path() / "first.prn");
  EXPECT_FALSE(printed.empty());
  fs::remove(board.path() / "out.prn");
  fs::create_symlink("second.prn", board.path() / "out.prn");
  ASSERT_EQ(::lchown((board.path() / "out.prn").c_str(), kNobody, kNobody), 0);
  const Ended swapped = RunProgram({.folder = board.path(), .arguments = arguments});
  EXPECT_EQ(swapped.status, 1);
  EXPECT_EQ(swapped.err,
            "rollbook: printer out.prn: a link of another user (uid 65534), not followed\n");
  EXPECT_FALSE(fs::exists(board.path() / "second.prn"));
  EXPECT_EQ(FileText(board.path() / "first.prn"), printed);
}

// The user file is judged on a descriptor without write access: it is never opened for writing,
// not even to be refused.
TEST(CommandLineEndToEndTest, TheUserFileByAnyNameIsNeverOpenedForWriting) {
  const Board board;
  fs::create_symlink("USERS.DAT", board.path() / "ud.txt");
  fs::create_hard_link(board.path() / "USERS.DAT", board.path() / "hard.txt");
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, (board.path() / "USERS.DAT").c_str(), IN_CLOSE_WRITE), 0);
  for (const char* name : {"ud.txt", "hard.txt", "./USERS.DAT"}) {
    const Ended ended =
        RunProgram({.folder = board.path(), .arguments = {"report", "complete", "-p", name}});
    EXPECT_EQ(ended.status, 1) << name;
    EXPECT_EQ(ended.err, "rollbook: printer " + std::string(name) + ": Device unavailable\n");
  }
  char events[4096];
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "the user file was opened for writing";
  ::close(watch);
}

// The program's controlling terminal is refused by its device, whatever 0 to 2 are.
TEST(CommandLineEndToEndTest, TheControllingTerminalIsRefusedWithTheStandardDescriptorsElsewhere) {
  const Board board;
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ready());
  const Ended ended = RunProgram({.folder = board.path(),
                                  .arguments = {"report", "complete", "-p", terminal.slave_path()},
                                  .controlling = &terminal});
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err, "rollbook: printer " + terminal.slave_path() + ": Device unavailable\n");
  EXPECT_EQ(terminal.ReadMaster(1, std::chrono::milliseconds(200)), "");
}

TEST(CommandLineEndToEndTest, ASettingsControlBytesAreEscapedAndASpoolersReasonIsTold) {
  const Board board;
  const Ended queue =
      RunProgram({.folder = board.path(), .arguments = {"report", "complete", "-p", "lp:a\nb\r"}});
  EXPECT_EQ(queue.status, 1);
  EXPECT_EQ(queue.err, "rollbook: printer lp:a\\nb\\r: Device unavailable\n");
  // A temporary folder that takes no more: the system's reason comes with the line.
  const TempFolder bin;
  WriteFileText(bin / "lp", "#!/bin/sh\ncat >/dev/null\n");
  fs::permissions(bin / "lp", fs::perms::owner_all);
  const Ended limited = RunProgram({.folder = board.path(),
                                    .arguments = {"report", "complete", "-p", "lp:office"},
                                    .environment = {{"PATH", bin.path().string()}},
                                    .file_size_limit = 100});
  EXPECT_EQ(limited.status, 1);
  EXPECT_EQ(limited.err, "rollbook: printer lp:office: File too large\n");
}

// A search text is read in the locale's character set: in an 8-bit locale ö is its byte F6,
// taken as code page 437's 94; the C locale takes UTF-8, as cron gives it. A refusal names the
// character set.
TEST(CommandLineEndToEndTest, ASearchTextIsReadInTheLocalesCharacterSet) {
  const Board board;
  const Latin1Locale latin1;
  struct Case {
    std::vector<std::pair<std::string, std::string>> environment;
    std::string text;
    std::string refusal;  // empty when the text is taken
  };
  std::vector<Case> cases{
      {{{"LC_ALL", "C"}}, "K\xC3\xB6l", ""},
      {{{"LC_ALL", "POSIX"}}, "K\xC3\xB6l", ""},
      {{{"LC_ALL", "C.UTF-8"}}, "K\xC3\xB6l", ""},
      {{{"LC_ALL", "C"}}, "K\xF6l", "'K\xF6l' (read as UTF-8)"},
  };
  if (latin1.made) {
    cases.push_back({latin1.environment(), "K\xF6l", ""});
    // Its UTF-8 spelling is four characters of that locale, the first of them (Ã) none of code
    // page 437.
    cases.push_back({latin1.environment(), "K\xC3\xB6l", "'K\xC3\xB6l' (read as ISO-8859-1)"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment.back().second + " " + c.text);
    const Ended ended = RunProgram({.folder = board.path(),
                                    .arguments = {"report", "city", "--text", c.text, "-p", "-"},
                                    .environment = c.environment});
    if (c.refusal.empty()) {
      EXPECT_EQ(ended.status, 0) << ended.err;
      EXPECT_NE(ended.out.find("J"), std::string::npos) << ended.out;
      EXPECT_NE(ended.out.find("rgen"), std::string::npos) << ended.out;
      EXPECT_EQ(ended.out.find("Carl"), std::string::npos);
    } else {
      EXPECT_EQ(ended.status, 2);
      EXPECT_EQ(ended.err, "rollbook: '--text' " + c.refusal +
                               " is not text that code page 437 holds\nTry 'rollbook --help'.\n");
    }
  }
  if (!latin1.made) GTEST_SKIP() << "localedef could not make an ISO-8859-1 locale";
}

}  // namespace
}  // namespace rollbook

namespace rollbook {
namespace {

// Runs `arguments` in `folder` with standard error on `terminal` (or a pipe when null) and its
// standard output a pipe that the test leaves unread for a second, so that the command runs
// longer than the progress line's half second; what standard error got, and the status.
Ended RunHeldUp(const fs::path& folder, const std::vector<std::string>& arguments,
                const PseudoTerminal* terminal) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    const int err = terminal != nullptr ? ::open(terminal->slave_path().c_str(), O_RDWR | O_NOCTTY)
                                        : err_pipe[1];
    StartProgram({.folder = folder, .arguments = arguments}, out_pipe[1], err, nullptr);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ::usleep(1'000'000);
  Ended ended;
  ended.out = ReadAll(out_pipe[0]);
  ::close(out_pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ended.err = terminal != nullptr ? terminal->ReadMaster(SIZE_MAX, std::chrono::milliseconds(200))
                                  : ReadAll(err_pipe[0]);
  ::close(err_pipe[0]);
  return ended;
}

// A command that runs for more than half a second shows how far it is on the terminal of
// standard error, and takes the line off at the end; into a pipe, or with --quiet, nothing.
TEST(CommandLineEndToEndTest, AProgressLineOnATerminalOnly) {
  const TempFolder folder;
  {
    std::string block;
    for (int member = 0; member < 1000; ++member) block += Member("Anna", "Springfield", 10);
    std::ofstream users(folder / "USERS.DAT", std::ios::binary);
    for (int written = 0; written < 20; ++written) users << block;
  }
  const std::vector<std::string> arguments{"export", "--csv"};
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ready());
  ASSERT_TRUE(terminal.MakeRaw());
  const Ended shown = RunHeldUp(folder.path(), arguments, &terminal);
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\n'), 20'001);
  const std::size_t line = shown.err.find("\rrollbook: ");
  ASSERT_NE(line, std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find(" of 20000 members ("), std::string::npos) << shown.err;
  // The end: blanks over the line and a carriage return, nothing after them.
  const std::size_t last = shown.err.find_last_not_of(' ', shown.err.size() - 2);
  EXPECT_TRUE(shown.err.ends_with("  \r")) << shown.err;
  EXPECT_EQ(shown.err[last], '\r') << shown.err;

  const Ended piped = RunHeldUp(folder.path(), arguments, nullptr);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  for (const char* quiet : {"--quiet", "-q"}) {
    const Ended quieted = RunHeldUp(folder.path(), {"export", quiet, "--csv"}, &terminal);
    EXPECT_EQ(quieted.status, 0);
    EXPECT_EQ(quieted.err, "") << quiet;
  }
}

}  // namespace
}  // namespace rollbook
