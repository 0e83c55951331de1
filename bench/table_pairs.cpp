// The tables and the label sheets as whole processes, each in turn with the least program that
// makes the same output from the same user file (the SQLite shell: from the same rows as CSV):
//   rollbook_table_bench FOLDER [RUNS [RECORDS...]]
// FOLDER holds the user files (RECORDS/USERS.DAT, made from the sample members when missing)
// and the outputs; RUNS pairs a figure (7 unless told), over 10^3, 10^5 and 10^6 members unless
// told.
// Before any timing each pair's outputs are compared, and the bench stops when they differ.
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench_files.h"
#include "process_runs.h"
#include "userfile/user_record.h"

namespace rollbook::bench {

namespace {

constexpr int kDefaultRuns = 7;
constexpr int kDefaultSizes[] = {1'000, 100'000, 1'000'000};

// Where a contestant's output goes: its standard output, or the file named by kOutput in its
// command; kInput names the file the program's input words made for the floor.
constexpr std::string_view kOutput = "OUTPUT";
constexpr std::string_view kInput = "INPUT";

// The export's table as the database has it, for the SQLite shell to import into.
constexpr std::string_view kMembersTable =
    R"(CREATE TABLE "members" ("Record" INTEGER PRIMARY KEY, "First Name" TEXT, )"
    R"("Last Name" TEXT, "Phone Number" TEXT, "Security Level" INTEGER, "Times On" INTEGER, )"
    R"("Uploads" INTEGER, "Downloads" INTEGER, "Messages Read" INTEGER, )"
    R"("Messages Left" INTEGER, "Bulletins Read" INTEGER, "Street Address" TEXT, "City" TEXT, )"
    R"("State" TEXT, "Zip Code" TEXT, "Lost Carriers" INTEGER))";

// How the two outputs of a pair are held to be the same: byte for byte, as PDF pages whose
// words stand at the same places at the same sizes (pdftotext's boxes; the metadata aside), or
// as databases that the SQLite shell dumps as the same SQL.
enum class Same { kBytes, kWordBoxes, kDatabaseDump };

// One pair: the program's command and the floor's, the words after the program's path.
struct TablePair {
  std::string_view name;
  std::vector<std::string> program;
  std::string_view floor_name;
  std::vector<std::string> floor;
  Same same = Same::kBytes;
  // The program's words that make the floor's input on standard output, if it takes one.
  std::vector<std::string> input = {};
};

struct Paths {
  std::filesystem::path rollbook;
  std::filesystem::path reference_table;
  std::filesystem::path reference_sheet;
  std::filesystem::path sample_users;
};

std::vector<TablePair> Pairs(const Paths& paths) {
  const std::string table = paths.reference_table.string();
  return {
      {"export --csv", {"export", "--csv"}, "C writer", {table, "csv"}, Same::kBytes},
      {"export --json", {"export", "--json"}, "C writer", {table, "json"}, Same::kBytes},
      {"labels --sheet 5160",
       {"labels", "--from", "-32768", "--to", "32767", "--sheet", "5160", "--pdf",
        std::string(kOutput)},
       "cairo program",
       {paths.reference_sheet.string(), "-32768", "32767", std::string(kOutput)},
       Same::kWordBoxes},
      {"export --sqlite",
       {"export", "--sqlite", std::string(kOutput)},
       "sqlite3 .import",
       {"/usr/bin/sqlite3", std::string(kOutput), "PRAGMA journal_mode=OFF;",
        "PRAGMA synchronous=OFF;", std::string(kMembersTable),
        ".import --csv --skip 1 " + std::string(kInput) + " members"},
       Same::kDatabaseDump,
       {"export", "--csv"}},
  };
}

bool WritesFile(const std::vector<std::string>& command) {
  for (const std::string& word : command) {
    if (word == kOutput) return true;
  }
  return false;
}

// `word` with `name` in it replaced by `path`.
std::string Replaced(std::string word, std::string_view name, const std::filesystem::path& path) {
  if (const std::size_t at = word.find(name); at != std::string::npos) {
    word.replace(at, name.size(), path.string());
  }
  return word;
}

// Runs `command` in `folder` with its output at `output`, emptied first (removed, where the
// command writes the file itself), and its input at `input`.
Figures RunInto(std::vector<std::string> command, const std::filesystem::path& folder,
                const std::filesystem::path& output, const std::filesystem::path& input) {
  for (std::string& word : command) word = Replaced(word, kInput, input);
  Truncate(output);
  if (!WritesFile(command)) return RunProcess(command, folder, output);
  for (std::string& word : command) word = Replaced(word, kOutput, output);
  std::filesystem::remove(output);
  return RunProcess(command, folder);
}

// The words of a PDF with their boxes, as pdftotext tells them, without the metadata, in a file
// beside it. Made by other processes: this one stays small, since a process it starts counts
// this one's peak size as its own.
std::filesystem::path WordBoxes(const std::filesystem::path& pdf) {
  const auto boxes = std::filesystem::path(pdf).replace_extension(".boxes");
  RunProcess({"/bin/sh", "-c", "pdftotext -bbox \"$1\" - | grep -v '<meta' > \"$2\"", "sh",
              pdf.string(), boxes.string()},
             "/");
  return boxes;
}

void CheckSame(const TablePair& pair, const std::filesystem::path& ours,
               const std::filesystem::path& floor) {
  switch (pair.same) {
    case Same::kBytes:
      RunProcess({"/usr/bin/cmp", "-s", ours.string(), floor.string()}, "/");
      return;
    case Same::kWordBoxes:
      RunProcess({"/usr/bin/cmp", "-s", WordBoxes(ours).string(), WordBoxes(floor).string()}, "/");
      return;
    case Same::kDatabaseDump:
      RunProcess({"/bin/sh", "-c",
                  "sqlite3 \"$1\" .dump > \"$1.sql\" && sqlite3 \"$2\" .dump > \"$2.sql\" && "
                  "cmp -s \"$1.sql\" \"$2.sql\"",
                  "sh", ours.string(), floor.string()},
                 "/");
      return;
  }
}

std::vector<std::string> WithProgram(const Paths& paths, const std::vector<std::string>& words) {
  std::vector<std::string> command{paths.rollbook.string()};
  command.insert(command.end(), words.begin(), words.end());
  return command;
}

// The folder of the user file of `records` members, the file made by the sample tool where it is
// missing: in a process of its own, since a process this one starts counts this one's peak size
// as its own.
std::filesystem::path UserFolder(const Paths& paths, const BenchFiles& files, int records) {
  const auto folder = files.folder() / std::to_string(records);
  const auto user_file = folder / "USERS.DAT";
  std::error_code error;
  const auto wanted = static_cast<std::uintmax_t>(records) * UserRecord::kSize;
  if (std::filesystem::file_size(user_file, error) != wanted) {
    std::filesystem::create_directories(folder);
    RunProcess(
        {paths.sample_users.string(), "--replace", std::to_string(records), user_file.string()},
        "/");
  }
  return folder;
}

void TimePair(const Paths& paths, const BenchFiles& files, const TablePair& pair, int records,
              int runs) {
  const auto folder = UserFolder(paths, files, records);
  const auto ours = files.OutputFile("table-program");
  const auto floor = files.OutputFile("table-floor");
  const auto program = WithProgram(paths, pair.program);
  const auto input = files.OutputFile("table-input");
  if (!pair.input.empty()) RunInto(WithProgram(paths, pair.input), folder, input, input);
  RunInto(program, folder, ours, input);
  RunInto(pair.floor, folder, floor, input);
  try {
    CheckSame(pair, ours, floor);
  } catch (const std::runtime_error&) {
    throw std::runtime_error("the floor's output is not the program's: " + std::string(pair.name));
  }
  std::vector<double> cpu, floor_cpu, ratio;
  long peak = 0;
  for (int run = 0; run < runs; ++run) {
    const Figures mine = RunInto(program, folder, ours, input);
    const Figures theirs = RunInto(pair.floor, folder, floor, input);
    cpu.push_back(mine.cpu_seconds);
    floor_cpu.push_back(theirs.cpu_seconds);
    ratio.push_back(mine.cpu_seconds / theirs.cpu_seconds);
    peak = std::max(peak, mine.peak_kib);
  }
  std::printf("%-9d %-26.*s %9.1f %-14.*s %9.1f %7.2f %9ld\n", records,
              static_cast<int>(pair.name.size()), pair.name.data(), Median(cpu) * 1e3,
              static_cast<int>(pair.floor_name.size()), pair.floor_name.data(),
              Median(floor_cpu) * 1e3, Median(ratio), peak);
  std::fflush(stdout);
}

int Number(std::string_view text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 1) {
    throw std::invalid_argument("not a positive number: " + std::string(text));
  }
  return number;
}

int Run(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: rollbook_table_bench FOLDER [RUNS [RECORDS...]]\n");
    return 2;
  }
  const BenchFiles files(argv[1]);
  const int runs = argc > 2 ? Number(argv[2]) : kDefaultRuns;
  std::vector<int> sizes;
  for (int at = 3; at < argc; ++at) sizes.push_back(Number(argv[at]));
  if (sizes.empty()) sizes.assign(std::begin(kDefaultSizes), std::end(kDefaultSizes));
  const Paths paths{ROLLBOOK_PROGRAM, REFERENCE_TABLE, REFERENCE_SHEET, SAMPLE_USERS};
  std::printf(
      "== Tables and sheets as whole processes, in turn (medians of %d; CPU = user + "
      "system) ==\n",
      runs);
  std::printf("%-9s %-26s %9s %-14s %9s %7s %9s\n", "members", "program", "ms CPU", "floor",
              "ms CPU", "x floor", "peak KiB");
  for (const int records : sizes) {
    for (const TablePair& pair : Pairs(paths)) TimePair(paths, files, pair, records, runs);
  }
  std::printf("  x floor: the program's CPU / the floor's, pair by pair\n");
  return 0;
}

}  // namespace

}  // namespace rollbook::bench

int main(int argc, char** argv) {
  try {
    return rollbook::bench::Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rollbook_table_bench: %s\n", error.what());
    return 1;
  }
}
