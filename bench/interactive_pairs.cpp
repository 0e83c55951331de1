// The program as the operator meets it, as a whole process in an 80x25 pseudo-terminal read by
// a terminal emulator, in turn with bare_curses.c, a bare ncurses program that goes the same
// way to its main menu and echoes keys at a prompt:
//   rollbook_interactive_bench [RUNS [KEYS]]
// For each terminal type, RUNS pairs (15 unless told), each program started afresh:
// - the CPU time from the start to the main menu shown whole (both cut the start-up and title
//   pauses short with a key);
// - the CPU time per key, over KEYS keys (400 unless told) typed one at a time at a prompt
//   under the report screens' header (the program's city search prompt, the bare program's
//   like one: curses' work for a key grows with the blank rows under it), a letter and its
//   erasure with Backspace in turn, each after the echo of the one before has arrived;
// - the time from writing a key to the terminal until its echo shows (median and 95th
//   percentile over every key of every run).
// Beside these, the CPU time of each started with --version, which ends at once: what the start
// itself costs, the loading of the shared libraries most of it.
// The CPU time is the kernel's account of the process's time on a processor, to the
// nanosecond (/proc/PID/task/*/schedstat), read when the process is idle at its key wait.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/end_to_end/vterm_harness.h"
#include "test_support/golden_screen.h"

namespace rollbook::bench {

namespace {

using std::chrono::milliseconds;
using test_support::VtermSession;

constexpr int kDefaultRuns = 15;
constexpr int kDefaultKeys = 400;
constexpr int kRecords = 100;
constexpr int kRecordSize = 414;
constexpr int kRows = 25;
constexpr int kColumns = 80;
// Long enough a silence to tell that a program has finished painting and waits for a key.
constexpr milliseconds kQuiet{30};
constexpr std::string_view kLetter = "a";
constexpr std::string_view kBackspace = "\x7f";
constexpr const char* kTerminalTypes[] = {"xterm-256color", "linux"};

// The seconds process `pid` has been on a processor, all its threads together.
double CpuSeconds(pid_t pid) {
  double total = 0;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::ifstream schedstat(task.path() / "schedstat");
    long long nanoseconds = 0;
    if (!(schedstat >> nanoseconds))
      throw std::runtime_error("cannot read " + task.path().string());
    total += static_cast<double>(nanoseconds) * 1e-9;
  }
  return total;
}

void Expect(bool shown, const VtermSession& session, std::string_view what) {
  if (!shown) {
    throw std::runtime_error("no " + std::string(what) + " on the screen:\n" + session.Text());
  }
}

// What both programs show on the way to the main menu, each pause cut short with a key that
// the menu's prompt then takes for nothing (Backspace at an empty answer).
void ToMainMenu(VtermSession& session) {
  Expect(session.WaitForText("Valid 'USERS.DAT' file found..."), session, "start-up screen");
  session.SendKeys(kBackspace);
  Expect(session.WaitForText("The Replacement For DELVOREX"), session, "title screen");
  session.SendKeys(kBackspace);
  Expect(session.WaitForRow(21, test_support::At(25, "Choose 1-7 >")), session, "main menu");
  session.Settle(kQuiet);
}

// The program's city search prompt: report menu, then its choice 3.
int ProgramToPrompt(VtermSession& session) {
  session.SendKeys("1\r");
  Expect(session.WaitForText("Choose 1-13 >"), session, "report menu");
  session.Settle(kQuiet);
  session.SendKeys("3\r");
  Expect(session.WaitForRow(9, "Enter First 3 Characters of City to Search >"), session,
         "city prompt");
  session.Settle(kQuiet);
  return 9;
}

// The bare program's search prompt, of the same rows as the program's.
int BareToPrompt(VtermSession& session) {
  session.SendKeys("\r");
  Expect(session.WaitForRow(9, "Enter First 3 Characters of City to Search >"), session,
         "search prompt");
  session.Settle(kQuiet);
  return 9;
}

struct Contestant {
  const char* name;
  const char* column;                            // its heading in the tables
  std::optional<std::filesystem::path> program;  // nullopt: the built program
  std::function<int(VtermSession&)> to_prompt;   // gives the prompt's row
};

// The CPU time of `program` started with --version (output thrown away) from start to end.
double CpuOfVersion(const std::filesystem::path& program) {
  const std::string path = program.string();
  char version[] = "--version";
  char* argv[] = {const_cast<char*>(path.c_str()), version, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + path);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("failed: " + path + " --version");
  }
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct RunFigures {
  double cpu_of_version = 0;
  double cpu_to_menu = 0;
  double cpu_per_key = 0;
  std::vector<double> echo_seconds;
};

RunFigures RunOnce(const Contestant& who, const std::string& term, int keys) {
  test_support::Launch launch;
  launch.program = who.program;
  VtermSession session(kRows, kColumns, std::string(kRecords * kRecordSize, ' '), term, {}, launch);
  RunFigures figures;
  figures.cpu_of_version = CpuOfVersion(who.program.value_or(ROLLBOOK_PROGRAM));
  ToMainMenu(session);
  figures.cpu_to_menu = CpuSeconds(session.pid());
  const int row = who.to_prompt(session);
  const std::string empty = session.Row(row);
  const std::string typed = empty + " " + std::string(kLetter);
  const double cpu_before = CpuSeconds(session.pid());
  for (int key = 0; key < keys; ++key) {
    const bool letter = key % 2 == 0;
    const auto start = std::chrono::steady_clock::now();
    session.SendKeys(letter ? kLetter : kBackspace);
    Expect(session.WaitForRow(row, letter ? typed : empty), session, "echo");
    figures.echo_seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  session.Settle(kQuiet);
  figures.cpu_per_key = (CpuSeconds(session.pid()) - cpu_before) / keys;
  return figures;
}

RunFigures Run(const Contestant& who, const std::string& term, int keys) {
  try {
    return RunOnce(who, term, keys);
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string(who.name) + ", TERM=" + term + ": " + error.what());
  }
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[at];
}

double Median(std::vector<double> values) { return Percentile(std::move(values), 0.5); }

// The contestants in turn: the program first, then the floors it is held against.
struct Figures {
  std::vector<double> version, menu, per_key, echo;
};

void PrintRow(const char* figure, const char* unit, std::span<const double> values,
              std::span<const double> ratios) {
  std::printf("%-30s %-3s", figure, unit);
  for (const double value : values) std::printf(" %11.1f", value);
  for (const double ratio : ratios) std::printf(" %8.2f", ratio);
  std::printf("\n");
}

void MeasureTerminal(std::span<const Contestant> contestants, const std::string& term, int runs,
                     int keys) {
  const std::size_t count = contestants.size();
  std::vector<Figures> figures(count);
  // The program's figure over each floor's, pair by pair, for the CPU figures.
  std::vector<Figures> ratios(count);
  for (int run = 0; run < runs; ++run) {
    std::vector<RunFigures> this_run;
    for (const Contestant& who : contestants) this_run.push_back(Run(who, term, keys));
    for (std::size_t which = 0; which < count; ++which) {
      const RunFigures& got = this_run[which];
      figures[which].version.push_back(got.cpu_of_version);
      figures[which].menu.push_back(got.cpu_to_menu);
      figures[which].per_key.push_back(got.cpu_per_key);
      figures[which].echo.insert(figures[which].echo.end(), got.echo_seconds.begin(),
                                 got.echo_seconds.end());
      ratios[which].version.push_back(this_run[0].cpu_of_version / got.cpu_of_version);
      ratios[which].menu.push_back(this_run[0].cpu_to_menu / got.cpu_to_menu);
      ratios[which].per_key.push_back(this_run[0].cpu_per_key / got.cpu_per_key);
    }
  }
  std::printf("\n== Interactive, TERM=%s, 80x25 (medians of %d runs in turn, %d keys a run) ==\n",
              term.c_str(), runs, keys);
  std::printf("%-30s %-3s", "figure", "");
  for (const Contestant& who : contestants) std::printf(" %11s", who.column);
  for (std::size_t which = 1; which < count; ++which) {
    std::printf(" %8s", ("/" + std::string(contestants[which].column)).c_str());
  }
  std::printf("\n");
  // A row of the table: each contestant's figure, then the program's over each floor's.
  const auto row = [&](const char* figure, const char* unit, double scale, auto value_of,
                       auto ratio_over) {
    std::vector<double> values, program_over;
    for (std::size_t which = 0; which < count; ++which) {
      values.push_back(value_of(figures[which]) * scale);
      if (which > 0) program_over.push_back(ratio_over(which));
    }
    PrintRow(figure, unit, values, program_over);
  };
  const auto cpu_row = [&](const char* figure, const char* unit, double scale,
                           std::vector<double> Figures::*field) {
    row(
        figure, unit, scale, [&](const Figures& of) { return Median(of.*field); },
        [&](std::size_t which) { return Median(ratios[which].*field); });
  };
  cpu_row("CPU of --version, start to end", "ms", 1e3, &Figures::version);
  cpu_row("CPU from start to main menu", "ms", 1e3, &Figures::menu);
  cpu_row("CPU per key", "us", 1e6, &Figures::per_key);
  for (const double fraction : {0.5, 0.95}) {
    const auto echo_at = [fraction](const Figures& of) { return Percentile(of.echo, fraction); };
    row(fraction == 0.5 ? "key to echo, median" : "key to echo, 95th percentile", "us", 1e6,
        echo_at, [&](std::size_t which) { return echo_at(figures[0]) / echo_at(figures[which]); });
  }
  std::printf("  /X: rollbook's figure over X's (CPU: the median of the ratios pair by pair)\n");
}

int Number(const char* text, const char* what) {
  const std::string_view view(text);
  int value = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (error != std::errc() || end != view.data() + view.size() || value < 1) {
    throw std::invalid_argument(std::string("not a number of ") + what + ": " + text);
  }
  return value;
}

int Main(int argc, char** argv) {
  if (argc > 3) {
    std::fprintf(stderr, "usage: rollbook_interactive_bench [RUNS [KEYS]]\n");
    return 2;
  }
  const int runs = argc > 1 ? Number(argv[1], "runs") : kDefaultRuns;
  const int keys = argc > 2 ? Number(argv[2], "keys") : kDefaultKeys;
  const Contestant contestants[] = {
      {"rollbook", "rollbook", std::nullopt, ProgramToPrompt},
      {"bare curses", "bare", std::filesystem::path(BARE_CURSES), BareToPrompt},
      {"bare curses with the C++ runtime", "bare+C++", std::filesystem::path(BARE_CURSES_CXX),
       BareToPrompt},
  };
  for (const char* term : kTerminalTypes) MeasureTerminal(contestants, term, runs, keys);
  return 0;
}

}  // namespace

}  // namespace rollbook::bench

int main(int argc, char** argv) {
  try {
    return rollbook::bench::Main(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rollbook_interactive_bench: %s\n", error.what());
    return 1;
  }
}
