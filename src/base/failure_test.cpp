#include "base/failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace rollbook {
namespace {

TEST(FailureTest, TheLineForStandardErrorSaysWhatFailedAndWhy) {
  struct Case {
    Failure failure;
    std::string subject;
    std::string text;
  };
  const Case cases[] = {
      {Failure("Device unavailable", SystemError{ENOENT}), "printer out.prn",
       "rollbook: printer out.prn: No such file or directory\n"},
      // Without the system's reason the stop message says what went wrong.
      {Failure("Device timeout"), "printer /dev/usb/lp0",
       "rollbook: printer /dev/usb/lp0: Device timeout\n"},
      {Failure("Path not found", SystemError{ENOTDIR}), "USERS.DAT",
       "rollbook: USERS.DAT: Not a directory\n"},
      {Failure("Illegal function call"), "", "rollbook: Illegal function call\n"},
      // What the system said is the reason: its first line on the line, the others after it.
      {Failure("Device unavailable", "lp: no such queue\n"), "printer lp:x",
       "rollbook: printer lp:x: lp: no such queue\n"},
      {Failure("Device unavailable", "lp: one\nlp: two\n"), "printer lp:",
       "rollbook: printer lp:: lp: one\nlp: two\n"},
  };
  for (Case c : cases) {
    c.failure.set_subject(c.subject);
    EXPECT_EQ(c.failure.StandardErrorText(), c.text);
  }
}

}  // namespace
}  // namespace rollbook
