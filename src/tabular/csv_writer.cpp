#include "tabular/csv_writer.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace rollbook {

namespace {

// A field that holds one of these goes in quotes: a lone CR as much as CR LF, since a reader
// that ends records at either would otherwise cut the record there.
constexpr std::array<bool, 256> kQuoted = [] {
  std::array<bool, 256> quoted{};
  for (const char c : {',', '"', '\r', '\n'}) quoted[static_cast<std::uint8_t>(c)] = true;
  return quoted;
}();

// One look over the whole field, without a branch for each byte: fields hold blanks at no fixed
// place, and a branch there is often mispredicted.
bool NeedsQuotes(std::string_view field) {
  bool quoted = false;
  for (const char c : field) quoted |= kQuoted[static_cast<std::uint8_t>(c)];
  return quoted;
}

// The most bytes a field takes: every byte a quote, doubled, and the field in quotes.
std::size_t FieldRoom(std::string_view field) { return 2 * field.size() + 2; }

// The field at `at` as it is when nothing in it asks for quotes, else in quotes with its quotes
// doubled; returns the end of what it wrote.
char* PutField(std::string_view field, char* at) {
  if (!NeedsQuotes(field)) {
    std::memcpy(at, field.data(), field.size());
    return at + field.size();
  }
  *at++ = '"';
  for (const char c : field) {
    if (c == '"') *at++ = '"';
    *at++ = c;
  }
  *at++ = '"';
  return at;
}

constexpr std::string_view kRecordEnd = "\r\n";

// A record of `count` fields, each of at most `room` bytes, laid into `out`.
template <typename Room, typename Put>
void PutRecord(std::size_t count, Room&& room, Put&& put, Pieces& out) {
  std::size_t size = kRecordEnd.size();
  for (std::size_t at = 0; at < count; ++at) size += room(at) + 1;
  char* at = out.Room(size);
  for (std::size_t field = 0; field < count; ++field) {
    if (field > 0) *at++ = ',';
    at = put(field, at);
  }
  std::memcpy(at, kRecordEnd.data(), kRecordEnd.size());
  out.Keep(at + kRecordEnd.size());
}

}  // namespace

CsvWriter::CsvWriter(std::span<const Column> columns, ByteSink write) : out_(std::move(write)) {
  PutRecord(
      columns.size(), [&](std::size_t at) { return FieldRoom(columns[at].name); },
      [&](std::size_t at, char* to) { return PutField(columns[at].name, to); }, out_);
}

void CsvWriter::Row(std::span<const Cell> cells) {
  PutRecord(
      cells.size(),
      [&](std::size_t at) {
        const auto* text = std::get_if<std::string_view>(&cells[at]);
        return text != nullptr ? FieldRoom(*text) : kDecimalRoom;
      },
      [&](std::size_t at, char* to) {
        if (const auto* text = std::get_if<std::string_view>(&cells[at]))
          return PutField(*text, to);
        return PutDecimal(std::get<std::int64_t>(cells[at]), to);
      },
      out_);
}

}  // namespace rollbook
