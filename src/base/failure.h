#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace rollbook {

// The place in the program where a failure was detected, shown as "SSSS:OOOO" in the stop line:
// the segment identifies the source file, the offset its line.
struct Location {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;

  static Location Of(std::source_location where);
  std::string Text() const;
};

// The error number the system gave for a failed call (errno).
struct SystemError {
  int number = 0;
};

// A failure of the printer, the user file or the system. Nothing catches it but the main line,
// which ends the program through FatalStop with its message.
class Failure {
 public:
  explicit Failure(std::string message,
                   std::source_location where = std::source_location::current())
      : message_(std::move(message)), location_(Location::Of(where)) {}
  // `detail`: what the system said about the failure, lines of text for standard error once
  // the terminal is restored (the stop line itself shows only the message).
  Failure(std::string message, std::string detail,
          std::source_location where = std::source_location::current())
      : message_(std::move(message)), detail_(std::move(detail)), location_(Location::Of(where)) {}
  // `error`: the system's reason, told in its own words on standard error.
  Failure(std::string message, SystemError error,
          std::source_location where = std::source_location::current());

  const std::string& message() const { return message_; }
  const std::string& detail() const { return detail_; }
  Location location() const { return location_; }
  // What failed, such as "printer /srv/out/list.prn" or "USERS.DAT"; empty until the owner of
  // the failed thing names it.
  const std::string& subject() const { return subject_; }
  void set_subject(std::string subject) { subject_ = std::move(subject); }
  // The system's reason, such as "No such file or directory"; empty when it gave none.
  const std::string& reason() const { return reason_; }
  // The one line for standard error, "rollbook: SUBJECT: REASON": the system's reason, or else
  // the first line of the detail, or else the stop message; then the rest of the detail.
  std::string StandardErrorText() const;

 private:
  std::string message_;
  std::string detail_;
  std::string subject_;
  std::string reason_;
  Location location_;
};

// Why the program is ending once everything it shows is done.
enum class EndReason { kNormal, kInputClosed, kFatalStop, kBreak, kSignal };

// Unwinds to the main line after the program's last output, so that every owner releases what
// it holds on the way. Thrown by EndProgram, after a stop and when input ends.
class ProgramEnd {
 public:
  explicit ProgramEnd(EndReason reason, int signal = 0) : reason_(reason), signal_(signal) {}
  EndReason reason() const { return reason_; }
  int signal() const { return signal_; }
  // The process exit status: 0 for the quit and the end of input, 1 for a fatal stop, 130 for
  // the break stop (the shell's status for an interrupt), 128 + N for a terminating signal.
  int ExitStatus() const;

 private:
  EndReason reason_;
  int signal_;
};

}  // namespace rollbook
