/*
 * Runs a program to its end and reports its status, its output and whether the terminal's modes
 * survived. The modes are read from the same terminal before the fork and after the wait, so the
 * comparison spans the whole run. Captured output goes to a scratch folder, not to `folder`, so
 * that it does not count among the things IsEmpty looks for there.
 */
#include "test_support/end_to_end/plain_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "test_support/printer_files.h"
#include "test_support/pseudo_terminal.h"
#include "test_support/temp_folder.h"

namespace rollbook::test_support {

namespace {

// Only the four flag words are compared; control characters and line speeds are not.
bool SameModes(const termios& before, const termios& after) {
  return before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
         before.c_lflag == after.c_lflag && before.c_cflag == after.c_cflag;
}

}  // namespace

PlainRun RunToEnd(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                  const Environment& environment, const char* output_path) {
  return RunProgramToEnd(ROLLBOOK_PROGRAM, folder, arguments, environment, output_path);
}

PlainRun RunProgramToEnd(const char* program, const std::filesystem::path& folder,
                         const std::vector<std::string>& arguments, const Environment& environment,
                         const char* output_path) {
  const TempFolder scratch;
  const std::string out_path = output_path ? output_path : scratch / "out";
  const std::string err_path = scratch / "err";
  PlainRun run;
  const PseudoTerminal terminal;
  // Without a terminal nothing is run, and the caller sees status -1 and modes_unchanged false.
  if (!terminal.ready()) return run;
  const int slave = terminal.slave();
  termios before{};
  ::tcgetattr(slave, &before);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(slave, STDIN_FILENO);
    // Both files are opened before the chdir, so a relative output_path is resolved against the
    // test's own directory.
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::unsetenv("ROLLBOOK_PRINTER");
    // Comes after the unsetenv, so that a printer named in `environment` takes effect.
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(program, argv.data());
    ::_exit(127);
  }
  // Since output goes to files, nobody has to drain it and a plain blocking wait is enough.
  int status = 0;
  ::waitpid(child, &status, 0);
  termios after{};
  ::tcgetattr(slave, &after);
  // A death by signal is told as shells do: signal 9 gives 137. 126 and 127 can also come from a
  // failed chdir or exec above.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (!output_path) run.out = FileText(out_path);
  run.err = FileText(err_path);
  run.modes_unchanged = SameModes(before, after);
  return run;
}

bool IsEmpty(const std::filesystem::path& folder) {
  // A default-made iterator is the end, so equality means there was no first entry. A folder that
  // cannot be opened throws instead.
  return std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator();
}

}  // namespace rollbook::test_support
