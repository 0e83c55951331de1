/*
 * Shows four fixed texts, each held as an array of ready-made rows. One shared routine clears the
 * screen, leaves three rows empty, prints the array from top to bottom and waits for a key. The
 * public functions only pick the array. No state is kept between calls, and control returns to the
 * caller once the wait ends.
 */
#include "menus/information_screens.h"

#include <array>
#include <span>
#include <string_view>

#include "console/hit_any_key.h"
#include "console/whole_lines.h"
#include "title_block/program_texts.h"
#include "title_block/title_block.h"

namespace rollbook {

namespace {

// The lines of each screen from row 4 on, each printed from column 1: indents are blanks of
// the text itself. The download systems stand in two columns, from columns 10 and 52.
constexpr std::array<std::string_view, 13> kInstructions{
    "       The GAP RollbookManager is very easy to use  and is virtually  self",
    "       explanatory in its operation.  Choose the report you are interested",
    "       in  and follow the prompts.  Some  reports allow you to specify the",
    "       search parameters, and  some are TOTAL  database printouts i.e. #1.",
    "",
    "       Remember to place your printer ON LINE prior to processing the data",
    "       or you will generate an error that might cause you to exit the pro-",
    "       gram prematurely.  There  is also a  short delay before the printer",
    "       actually  starts printing, so please be patient.  The  program will",
    "       actually return to the Print Menu before the printer starts.",
    "",
    "       Remember,  you MUST have a copy of your most current USERS.DAT file",
    "       in the same directory as this program.",
};

// The size is written out by hand: an entry too many does not compile, while one too few leaves an
// empty view at the end, which prints as a blank row. Index 12, the author's name, lands on row 4
// + 12 = 16.
constexpr std::array<std::string_view, 16> kDonation{
    "I decided to re-write the ShareWare version of my DELVOREX and release it as",
    "FREEware with the  hopes that  someone  might feel an  urge to send  along a",
    "small donation every once in awhile.",
    "",
    "GAP SysOps have been  supporting  my Ardolin Door programs, and I thought it",
    "was time to give something back to all those fine people.",
    "",
    "If you care to contribute to the cause (and my well being), send along a few",
    "bucks or just a  hello!  Either way,  I  hope you get the same amount of use",
    "that I do from this program.",
    "",
    "",
    kAuthorName,
    kMakerLine,
    "1427 Quarry Hollow Road",
    "Fernwick Bay, ME  04999",
};

// The right column starts at offset 51, which is column 52: 9 blanks + 28 characters of the first
// name + 14 blanks = 51. The two empty entries at the end push the key prompt two rows further
// down.
constexpr std::array<std::string_view, 10> kWhereToGet{
    "     You may D/L the latest version of RollbookManager or any other Ardolin",
    "     Door or utility program from the following BBS Systems.",
    "",
    "",
    "         Ardolin Software Development              Copper Kettle BBS",
    "         The Lantern Post BBS                      Harlow Junction, WI",
    "         Millbrook Falls, OR                       (555) 555-0172",
    "         (555) 555-0134                            (555) 555-0189",
    "",
    "",
};

// The doubled backslash is one character on screen, so that source line looks one column longer
// than it prints.
constexpr std::array<std::string_view, 13> kDisclaimers{
    "     GAP is a registered trademark of GAP Development Company and is in no",
    "     way affiliated with this program.   The tradename GAP is simply given",
    "     as reference to distinguish this program as being GAP specific in use",
    "     and nothing more.",
    "",
    "     Ardolin Software Development disclaims any responsibility for the mis",
    "     use of this software,  as you are instructed to  use a USERS.DAT copy",
    "     and not the original file.  This program  does NOT write to  the file",
    "     and therefore  cannot contribute to  file corruption.  DO NOT install",
    "     this program in your GAP\\MAIN directory for use.  Instead, create its",
    "     own directory and place the COPY of the USERS.DAT file there.",
    "",
    "     A little common sense goes a long way! <g>",
};

// Takes a span so that arrays of 10, 13 and 16 lines share one routine. The key prompt follows the
// text: 13 lines fill rows 4 to 16 and put the prompt on row 19.
void ShowInformationScreen(Console& console, std::span<const std::string_view> lines) {
  console.ClearScreen();
  for (int row = 1; row <= 3; ++row) EmptyLine(console);
  for (const std::string_view line : lines) console.PrintText(line);
  // Waits while the text is still up; the main menu clears the screen once this returns.
  HitAnyKey(console);
}

}  // namespace

void InstructionsScreen(Console& console) { ShowInformationScreen(console, kInstructions); }
void DonationScreen(Console& console) { ShowInformationScreen(console, kDonation); }
void WhereToGetScreen(Console& console) { ShowInformationScreen(console, kWhereToGet); }
void DisclaimersScreen(Console& console) { ShowInformationScreen(console, kDisclaimers); }

}  // namespace rollbook
