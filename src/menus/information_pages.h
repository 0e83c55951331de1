#pragma once

#include "console/console.h"

namespace rollbook {

// The four fixed information pages of the main menu, each ending with the key wait.
void InstructionsPage(Console& console);
void DonationPage(Console& console);
void WhereToGetPage(Console& console);
void DisclaimersPage(Console& console);

}  // namespace rollbook
