/*
 * Defines ReportMenu with an empty body, so it returns at once.
 */
#include "screens/report_menu.h"

namespace rollbook {

void ReportMenu(Console&, const std::filesystem::path&) {}

}  // namespace rollbook
