#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "console/console.h"
#include "labels/label_gap.h"
#include "labels/label_spacing.h"
#include "userfile/user_file_reader.h"
#include "userfile/user_record.h"

namespace rollbook {

// A piece of a mailing label's line: a field, of which the printed label takes the leading
// `printed_width` bytes.
struct LabelPiece {
  UserRecord::Field field;
  std::size_t printed_width;
};
struct LabelLineLayout {
  std::array<LabelPiece, 3> pieces{};
  std::size_t count = 0;

  std::span<const LabelPiece> view() const { return {pieces.data(), count}; }
};

// The mailing label, line by line, the one description of it that the printed label and the
// label sheets both follow: first name (14) and last name (14); street address (26); city
// (14), state (8) and zip code (5).
inline constexpr std::array<LabelLineLayout, 3> kMailingLabel{{
    {{{{UserRecord::kFirstName, 14}, {UserRecord::kLastName, 14}}}, 2},
    {{{{UserRecord::kStreetAddress, 26}}}, 1},
    {{{{UserRecord::kCity, 14}, {UserRecord::kState, 8}, {UserRecord::kZipCode, 5}}}, 3},
}};

// The mailing label of one member as its three printer lines: the pieces of kMailingLabel at
// their printed widths, one blank between two. Every piece has its width on every label, so
// each line stands at its place in the object and has the same length on every label: a label
// run fills one object for all its members.
class MailingLabel {
 public:
  MailingLabel();
  void Fill(const UserRecord& record);
  std::array<std::string_view, 3> lines() const;

  // Room for the longest line.
  static constexpr std::size_t kLineRoom = 32;

 private:
  std::array<std::array<char, kLineRoom>, 3> lines_;
};

// A range of security levels, both ends included.
struct LevelRange {
  std::int16_t minimum = 0;
  std::int16_t maximum = 0;
};

// One pass over the user file: `action` for every member whose level is within `range`, in
// file order, chosen as the security level report chooses its members.
void ForEachLabelMember(UserFileReader& reader, const LevelRange& range,
                        const std::function<void(const UserRecord&)>& action);

// The printed part of a label run as one run of printing: a label and the label gap for every
// member within `range`. The menus and the command line print labels through this alone.
void PrintSecurityLabels(Console& console, UserFileReader& reader, const LabelSpacing& spacing,
                         const LevelRange& range);

// Asks for a range of security levels (0 aborts) and prints a label, each followed by the
// label gap, for every member within it.
void SecurityLabels(Console& console, const std::filesystem::path& user_file,
                    LabelSpacing& spacing);

}  // namespace rollbook
