/*
 * Sorts the members by one field while holding just their keys in memory. SortedRecords has
 * ReadKeys copy the key of each record in one pass, sorts a list of file places by comparing those
 * keys, and turns the places into record numbers. SortName makes the names for --sort, and
 * FieldOfSortName finds a field by generating the same names again.
 */
#include "commands/member_order.h"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "reports/report_table.h"

namespace rollbook {

namespace {

// The keys of every record, one fixed-width text key or one number each.
struct Keys {
  // Tells which of the two vectors is filled; the other stays empty.
  bool text_field = false;
  std::size_t width = 0;
  std::vector<char> text;  // `width` bytes a record, folded
  std::vector<std::int32_t> numbers;
};

Keys ReadKeys(UserFileReader& reader, const MemberField& field) {
  Keys keys;
  const bool text = field.kind == MemberField::Kind::kText;
  keys.text_field = text;
  keys.width = field.field.width;
  reader.Open();
  const auto records = static_cast<std::size_t>(reader.RecordCount());
  if (text) {
    keys.text.reserve(records * keys.width);
  } else {
    keys.numbers.reserve(records);
  }
  while (const UserRecord* record = reader.NextInPlace()) {
    if (text) {
      // Folding once here spares it in each comparison. Compare finds a key at place times width,
      // so a record must add exactly `width` bytes.
      for (const char byte : record->Text(field.field)) keys.text.push_back(FoldSearchCase(byte));
    } else {
      keys.numbers.push_back(field.Number(*record));
    }
  }
  reader.Close();
  return keys;
}

int Compare(const Keys& keys, std::uint32_t a, std::uint32_t b) {
  if (!keys.text_field) {
    const std::int32_t left = keys.numbers[a];
    const std::int32_t right = keys.numbers[b];
    // Compared rather than subtracted, since the difference of two 32-bit numbers can overflow.
    return left < right ? -1 : (left > right ? 1 : 0);
  }
  // Read as unsigned, byte 0x81 sorts as 129, after the ASCII letters.
  const auto* left = reinterpret_cast<const unsigned char*>(keys.text.data() + a * keys.width);
  const auto* right = reinterpret_cast<const unsigned char*>(keys.text.data() + b * keys.width);
  return std::char_traits<unsigned char>::compare(left, right, keys.width);
}

}  // namespace

std::string SortName(const MemberField& field) {
  std::string name;
  for (const char c : field.name) {
    name += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

const MemberField* FieldOfSortName(std::string_view name) {
  for (const MemberField& field : MemberFields()) {
    if (SortName(field) == name) return &field;
  }
  return nullptr;
}

std::string SortNames() {
  std::string names;
  for (const MemberField& field : MemberFields()) {
    names += (names.empty() ? "" : ", ") + SortName(field);
  }
  return names;
}

// `order.field` must not be null. The reader is opened and closed within the call.
std::vector<std::uint32_t> SortedRecords(UserFileReader& reader, const MemberOrder& order) {
  const Keys keys = ReadKeys(reader, *order.field);
  const std::size_t records = keys.text_field ? keys.text.size() / keys.width : keys.numbers.size();
  std::vector<std::uint32_t> places(records);
  std::iota(places.begin(), places.end(), 0u);
  // Equal keys are ordered by their place in the file, which makes the sort stable in either
  // direction without the buffer of a stable sort.
  std::sort(places.begin(), places.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int compared = Compare(keys, a, b);
    if (compared == 0) return a < b;
    return order.reverse ? compared > 0 : compared < 0;
  });
  for (std::uint32_t& place : places) ++place;
  return places;
}

}  // namespace rollbook
