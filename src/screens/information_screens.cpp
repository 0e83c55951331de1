/*
 * Defines four screen functions that return at once, leaving the console untouched.
 */
#include "screens/information_screens.h"

namespace rollbook {

void InstructionsScreen(Console&) {}
void DonationScreen(Console&) {}
void WhereToGetScreen(Console&) {}
void DisclaimersScreen(Console&) {}

}  // namespace rollbook
