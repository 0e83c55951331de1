// Writes a sample user file of made-up members, the same bytes on every run. A file already at
// the path is never replaced unless --replace says so: it may be a board's real user file.
#include <charconv>
#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "tools/sample_users.h"

namespace {

constexpr int kDefaultCount = 60;
constexpr int kMaxCount = 1000000;

constexpr const char* kUsage =
    "Usage: rollbook-sample-users [--replace] [COUNT [PATH]]\n"
    "\n"
    "Writes a user file of COUNT made-up members (default 60, at most 1000000) to\n"
    "PATH (default ./USERS.DAT), the same bytes on every run. A file already at PATH\n"
    "is left as it is and nothing is written, unless --replace is given.\n"
    "\n"
    "  --replace  replace a file already at PATH\n"
    "  --help     show this text and end\n"
    "\n"
    "Exit status: 0 written; 1 not written (PATH exists or cannot be written);\n"
    "2 wrong arguments.\n";

// The count passes only if the whole text is one number: "12x" stops at the x, and an empty text
// or a leading plus is an error. A value that parses but lies out of range is still stored in
// `count` before false is returned, as with -5, so the caller must not use `count` after a
// failure.
bool ParseCount(std::string_view text, int& count) {
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, count);
  return error == std::errc() && stop == end && count >= 0 && count <= kMaxCount;
}

// The result is the exit status itself, so main can end with `return WrongArguments(...)`.
int WrongArguments(const char* why) {
  std::fprintf(stderr, "rollbook-sample-users: %s\nTry 'rollbook-sample-users --help'.\n", why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments are all read before anything is written, so --replace counts wherever it stands
  // among the operands.
  auto existing = rollbook::ExistingFile::kKeep;
  std::vector<std::string_view> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Help ends the run at once, so arguments after it are not checked; an unknown option before
    // it is reported first.
    if (argument == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--replace") {
      existing = rollbook::ExistingFile::kReplace;
    } else if (argument.starts_with("--")) {
      return WrongArguments("unknown option");
    } else {
      // A single dash does not make an option: -5 lands here and is turned down later as a COUNT.
      operands.push_back(argument);
    }
  }
  if (operands.size() > 2) return WrongArguments("too many arguments");
  int count = kDefaultCount;
  if (!operands.empty() && !ParseCount(operands[0], count)) {
    return WrongArguments("COUNT must be a number from 0 to 1000000");
  }
  // A lone operand is taken as COUNT, so naming a PATH requires a COUNT before it.
  const std::string path = operands.size() > 1 ? std::string(operands[1]) : "USERS.DAT";
  try {
    // SampleFileExists is itself a std::exception, so its handler has to stand first or the hint
    // about --replace would never be printed.
    rollbook::WriteSampleUserFile(path, count, existing);
  } catch (const rollbook::SampleFileExists&) {
    std::fprintf(stderr,
                 "rollbook-sample-users: %s exists and is left as it is (--replace replaces it)\n",
                 path.c_str());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rollbook-sample-users: %s\n", error.what());
    return 1;
  }
  std::printf("%s: %d members\n", path.c_str(), count);
  return 0;
}
