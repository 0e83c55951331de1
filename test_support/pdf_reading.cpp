/*
 * Runs poppler's command line tools on a PDF and turns what they print into words with boxes, font
 * lines or grey pixels. PdfWords, PdfFonts and RenderPage each go through ProgramOutput, which
 * starts the tool, waits for it and hands back its whole standard output, and each then parses
 * that text. A tool that fails gives an empty list or nullopt, so a test sees it as a missing
 * result and not as an exception.
 */
#include "test_support/pdf_reading.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "test_support/temp_folder.h"

extern char** environ;

namespace rollbook::test_support {

namespace {

// Full paths, because posix_spawn does not search PATH; HavePopplerTools tests these same three.
constexpr const char* kPdfToText = "/usr/bin/pdftotext";
constexpr const char* kPdfFonts = "/usr/bin/pdffonts";
constexpr const char* kPdfToPpm = "/usr/bin/pdftoppm";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The entities pdftotext writes in its XHTML.
std::string Unescaped(std::string text) {
  // "&amp;" must come last: "&amp;lt;" stands for the text "&lt;", and replacing the ampersand
  // first would turn it into "<".
  for (const auto& [entity, character] :
       {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&quot;", "\""},
        std::pair{"&apos;", "'"}, std::pair{"&amp;", "&"}}) {
    // The search goes on behind the character just put in, so "&amp;amp;" gives "&amp;" and is not
    // reduced once more to "&".
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::string_view(entity).size(), character);
    }
  }
  return text;
}

}  // namespace

std::optional<std::string> ProgramOutput(const std::vector<std::string>& arguments) {
  TempFolder folder;
  const std::string output = folder / "output";
  std::vector<char*> argv;
  // The pointers lead into the strings of `arguments`, which outlive the spawn. The first one must
  // be the path of the program.
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // With its output in a file the child cannot block on a full pipe, so it is enough to wait for
  // its end and read the file afterwards. Standard error stays that of the test.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t process = -1;
  const int spawned = posix_spawn(&process, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  // A signal can interrupt the wait; without the retry `status` would still be 0 and read as
  // success while the tool is running.
  while (::waitpid(process, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return FileBytes(output);
}

std::vector<PdfPage> PdfWords(const std::filesystem::path& pdf) {
  const auto xhtml = ProgramOutput({kPdfToText, "-bbox", pdf.string(), "-"});
  if (!xhtml) return {};
  static const std::regex page_pattern(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  static const std::regex word_pattern(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<PdfPage> pages;
  std::istringstream lines(*xhtml);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    // The parsing relies on each page and word element standing on a line of its own. A word
    // belongs to the last page opened before it.
    if (std::regex_search(line, match, page_pattern)) {
      pages.push_back({Number(match[1]), Number(match[2]), {}});
    } else if (std::regex_search(line, match, word_pattern) && !pages.empty()) {
      pages.back().words.push_back({Unescaped(match[5]), Number(match[1]), Number(match[2]),
                                    Number(match[3]), Number(match[4])});
    }
  }
  return pages;
}

std::vector<std::string> PdfFonts(const std::filesystem::path& pdf) {
  const auto table = ProgramOutput({kPdfFonts, pdf.string()});
  if (!table) return {};
  std::vector<std::string> fonts;
  std::istringstream lines(*table);
  std::string line;
  // The heading: the column names and a rule.
  std::getline(lines, line);
  std::getline(lines, line);
  while (std::getline(lines, line)) fonts.push_back(line);
  return fonts;
}

std::optional<GreyPage> RenderPage(const std::filesystem::path& pdf, int page, int dots_per_inch) {
  const std::string number = std::to_string(page);
  // The same number as first and last page renders one page, and without a name for output files
  // pdftoppm writes it to standard output.
  const auto pgm = ProgramOutput({kPdfToPpm, "-gray", "-r", std::to_string(dots_per_inch), "-f",
                                  number, "-l", number, pdf.string()});
  // A binary greymap: "P5", width, height, the largest value (255), one blank, the pixels.
  if (!pgm || !pgm->starts_with("P5")) return std::nullopt;
  std::istringstream header(*pgm);
  std::string magic;
  GreyPage grey;
  int largest = 0;
  header >> magic >> grey.width >> grey.height >> largest;
  // tellg stands right behind "255", and the 1 skips the blank. For "P5\n2 3\n255\n" it gives 10,
  // so the pixels start at 11 and 2 * 3 = 6 bytes must follow.
  const auto start = static_cast<std::size_t>(header.tellg()) + 1;
  const auto size = static_cast<std::size_t>(grey.width) * static_cast<std::size_t>(grey.height);
  if (largest != 255 || pgm->size() < start + size) return std::nullopt;
  grey.pixels.assign(pgm->begin() + static_cast<std::ptrdiff_t>(start),
                     pgm->begin() + static_cast<std::ptrdiff_t>(start + size));
  return grey;
}

bool HavePopplerTools() {
  for (const char* tool : {kPdfToText, kPdfFonts, kPdfToPpm}) {
    if (::access(tool, X_OK) != 0) return false;
  }
  return true;
}

}  // namespace rollbook::test_support
