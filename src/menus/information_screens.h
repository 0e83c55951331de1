#pragma once

#include "console/console.h"

namespace rollbook {

// The four fixed information screens of the main menu, each ending with the key wait.
void InstructionsScreen(Console& console);
void DonationScreen(Console& console);
void WhereToGetScreen(Console& console);
void DisclaimersScreen(Console& console);

}  // namespace rollbook
