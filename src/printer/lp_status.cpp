#include "printer/lp_status.h"

#include <linux/lp.h>
#include <sys/ioctl.h>

namespace rollbook {

std::optional<std::string_view> LpStatusMessage(int status) {
  // Paper out is told first: a printer without paper usually also drops its select and error
  // lines, and the paper is what the operator has to see to.
  if ((status & LP_POUTPA) != 0) return "Out of paper";
  if ((status & LP_PSELECD) == 0) return "Device timeout";
  if ((status & LP_PERRORP) == 0) return "Device fault";
  return std::nullopt;
}

std::optional<int> ReadLpStatus(int fd) {
  // Both the parport and the USB drivers copy a whole int.
  int status = 0;
  if (::ioctl(fd, LPGETSTATUS, &status) != 0) return std::nullopt;
  return status;
}

}  // namespace rollbook
