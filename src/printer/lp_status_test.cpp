/*
 * Tests of the order in which printer status bits are turned into a stop message, and of the
 * answer when no status can be read.
 */
#include "printer/lp_status.h"

#include <gtest/gtest.h>
#include <linux/lp.h>

#include <optional>
#include <string_view>

namespace rollbook {
namespace {

// A printer that is selected, has paper, no error and is not busy.
constexpr int kReady = LP_PBUSY | LP_PACK | LP_PSELECD | LP_PERRORP;

TEST(LpStatusMessageTest, TellsWhatTheStatusLinesReport) {
  struct Case {
    const char* name;
    int status;
    std::optional<std::string_view> message;
  };
  // Select and error bits are set while all is well, so those faults clear a bit, whereas paper
  // out sets one. With status 0 the paper bit is clear too, and the missing select bit is told.
  const Case cases[] = {
      {"ready", kReady, std::nullopt},
      {"ready while busy", kReady & ~LP_PBUSY, std::nullopt},
      {"paper out", kReady | LP_POUTPA, "Out of paper"},
      {"off line", kReady & ~LP_PSELECD, "Device timeout"},
      {"error line low", kReady & ~LP_PERRORP, "Device fault"},
      {"paper out told before off line", (kReady | LP_POUTPA) & ~LP_PSELECD, "Out of paper"},
      {"paper out told before error", (kReady | LP_POUTPA) & ~LP_PERRORP, "Out of paper"},
      {"off line told before error", kReady & ~LP_PSELECD & ~LP_PERRORP, "Device timeout"},
      {"all lines low (switched off)", 0, "Device timeout"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LpStatusMessage(c.status), c.message) << c.name;
  }
}

TEST(ReadLpStatusTest, NoStatusFromSomethingThatIsNoPrinter) {
  // No open descriptor has the number -1, so the ioctl fails and no status is made up.
  EXPECT_EQ(ReadLpStatus(-1), std::nullopt);
}

}  // namespace
}  // namespace rollbook
