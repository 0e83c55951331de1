/*
 * Reads a workbook back from disk and tells what is wrong with it, if anything. WorkbookFault
 * finds the zip directory from the end of the file, then unpacks the listed members in pieces of
 * at most 64 KB. Each piece goes through Content, which keeps the size and checksum and feeds XML
 * to a small state machine. The results are compared with the directory's figures and, for
 * worksheets, with the rows the caller expects. The first mismatch ends the check.
 */
#include "workbook/workbook_check.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace rollbook {

namespace {

// Zip signatures as little-endian numbers: the bytes "PK" 05 06 read as 0x06054b50.
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
// These sizes cover the fixed part of each structure. Names, extra fields and comments follow it,
// with their lengths given inside.
constexpr std::size_t kEndOfDirectorySize = 22;
constexpr std::size_t kDirectoryEntrySize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

// Reads `size` bytes, at most four, as a little-endian number. The caller must make sure that they
// lie within `bytes`.
std::uint32_t Little(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;)
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// One member as the central directory describes it.
struct Member {
  std::string name;
  std::uint16_t method = 0;
  // Taken over the unpacked bytes, so it can be compared only once the member has been inflated.
  std::uint32_t crc = 0;
  std::uint32_t packed_size = 0;
  std::uint32_t size = 0;
  std::uint32_t header_offset = 0;
};

// Reads an XML text piece by piece and tells whether it is whole: every tag closed, every
// element ended in the order it began, no control byte, something after the last end tag but
// blanks; and, for a worksheet, how many rows it holds and the number of its last.
class XmlCheck {
 public:
  // All state lives in the members, so a tag or a value may be split between two pieces.
  void Add(std::string_view bytes) {
    for (const char byte : bytes) Take(byte);
  }
  // Meaningful after the last piece. An empty text is not whole, because no root element was seen.
  bool Whole() const { return !broken_ && state_ == State::kText && open_.empty() && rooted_; }
  std::uint32_t rows() const { return rows_; }
  std::uint32_t last_row() const { return last_row_; }

 private:
  enum class State { kText, kTagStart, kName, kEndName, kInTag, kValue, kDeclaration };

  void Take(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    // Compared as unsigned, so that the bytes of UTF-8 sequences, from 0x80 up, do not count as
    // control bytes.
    if (value < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') broken_ = true;
    // Once broken, the text stays broken. Returning here also keeps a zero byte from the strchr
    // calls below, which would match it to the end of their string.
    if (broken_) return;
    switch (state_) {
      case State::kText:
        if (byte == '<') state_ = State::kTagStart;
        // Text outside the root element is blanks only.
        else if (open_.empty() && std::strchr(" \t\r\n", byte) == nullptr)
          broken_ = true;
        return;
      case State::kTagStart:
        // Drops what the previous tag left, so a row without its own number cannot take over an
        // earlier one.
        name_.clear();
        attribute_.clear();
        row_number_.clear();
        if (byte == '?' || byte == '!') {
          state_ = State::kDeclaration;
        } else if (byte == '/') {
          state_ = State::kEndName;
        } else {
          // The root has already ended, so this would be a second one.
          if (open_.empty() && rooted_) broken_ = true;
          name_ += byte;
          state_ = State::kName;
        }
        return;
      case State::kName:
        if (byte == '>' || byte == '/' || std::strchr(" \t\r\n", byte) != nullptr) {
          state_ = State::kInTag;
          // The byte that ends the name has a meaning of its own inside the tag, so it is taken
          // again in the new state: in "<row>" the '>' also begins the element.
          Take(byte);
        } else {
          name_ += byte;
        }
        return;
      case State::kInTag:
        InTag(byte);
        return;
      case State::kValue:
        // Only the quote that opened the value closes it; a '>' or the other kind of quote within
        // is part of the value.
        if (byte == quote_) {
          state_ = State::kInTag;
          attribute_.clear();
        } else if (attribute_ == "r") {
          // Gathered for every element with an "r" attribute, cells included, but Begin looks at
          // it for rows alone.
          row_number_ += byte;
        }
        return;
      case State::kEndName:
        if (byte != '>') {
          name_ += byte;
          return;
        }
        // The end tag must name the innermost open element: "<a><b></a>" breaks here, as "b" is on
        // top.
        if (open_.empty() || open_.back() != name_) broken_ = true;
        if (!open_.empty()) open_.pop_back();
        state_ = State::kText;
        return;
      case State::kDeclaration:
        if (byte == '>') state_ = State::kText;
        return;
    }
  }

  void InTag(char byte) {
    if (byte == '"' || byte == '\'') {
      quote_ = byte;
      state_ = State::kValue;
    } else if (byte == '/') {
      // Only noted here; the element begins, and ends, at the '>' that follows.
      self_closed_ = true;
    } else if (byte == '>') {
      Begin();
      state_ = State::kText;
    } else if (byte == '=' || std::strchr(" \t\r\n", byte) != nullptr) {
      // An equals sign keeps the name for the value after it, while a blank makes way for a new
      // name. In `spans="1:3" r="7"` the name is "r" when the second value starts, so row_number_
      // becomes "7".
      if (byte != '=') attribute_.clear();
    } else {
      attribute_ += byte;
    }
  }

  // Runs at the '>' of a start tag, when its name and attributes are complete.
  void Begin() {
    rooted_ = true;
    if (name_ == "row") {
      std::uint32_t number = 0;
      for (const char digit : row_number_) {
        if (digit < '0' || digit > '9') broken_ = true;
        number = number * 10 + static_cast<std::uint32_t>(digit - '0');
      }
      // Row numbers must rise but may skip: rows 1, 2 and 5 leave rows_ at 3 and last_row_ at 5. A
      // row without a number counts as 0 and fails here.
      if (number <= last_row_) broken_ = true;
      last_row_ = number;
      ++rows_;
    }
    // A self-closed element has no end tag to take it off the stack, so it is never put on.
    if (!self_closed_) open_.push_back(name_);
    self_closed_ = false;
  }

  State state_ = State::kText;
  bool broken_ = false;
  // Stays set after the root has ended, which tells the text after the root from the text before
  // it.
  bool rooted_ = false;
  bool self_closed_ = false;
  char quote_ = '"';
  std::string name_;
  std::string attribute_;
  std::string row_number_;
  // The elements begun and not yet ended, innermost last.
  std::vector<std::string> open_;
  std::uint32_t rows_ = 0;
  std::uint32_t last_row_ = 0;
};

// What a member inflated to: its size, its checksum, and for XML what its check found.
struct Content {
  // Wider than the directory's 32-bit size, so contents past 4 GiB cannot wrap around to a
  // matching figure.
  std::uint64_t size = 0;
  // Zero is the starting value of zlib's crc32; each piece carries the sum on from the last.
  std::uint32_t crc = 0;
  // Must be set before the first Add, or the check misses the start of the text.
  bool xml = false;
  XmlCheck check;

  void Add(std::string_view bytes) {
    size += bytes.size();
    crc = static_cast<std::uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    if (xml) check.Add(bytes);
  }
};

class ZipReader {
 public:
  explicit ZipReader(const std::filesystem::path& path) : in_(path, std::ios::binary) {}

  bool Read(std::uint64_t offset, std::size_t size, std::string& bytes) {
    bytes.resize(size);
    // A read that ran into the end leaves the stream failed, and the seek would then fail too.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(bytes.data(), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in_.gcount()) == size;
  }
  std::uint64_t Size() {
    in_.clear();
    in_.seekg(0, std::ios::end);
    return static_cast<std::uint64_t>(in_.tellg());
  }
  // Asked straight after construction, it tells whether the file opened.
  bool ok() const { return static_cast<bool>(in_); }

 private:
  std::ifstream in_;
};

// Lists the members from the central directory, or gives nothing when a signature or a length does
// not fit. The end record is expected in the very last 22 bytes, with no archive comment after it.
std::optional<std::vector<Member>> Directory(ZipReader& zip) {
  const std::uint64_t size = zip.Size();
  std::string end;
  // The size is tested first, so that the subtraction cannot wrap on a shorter file.
  if (size < kEndOfDirectorySize ||
      !zip.Read(size - kEndOfDirectorySize, kEndOfDirectorySize, end) ||
      Little(end, 0, 4) != kEndOfDirectory) {
    return std::nullopt;
  }
  const std::uint32_t count = Little(end, 10, 2);
  std::string directory;
  // The end record holds the directory's size at 12 and its offset at 16; Read wants the offset
  // first.
  if (!zip.Read(Little(end, 16, 4), Little(end, 12, 4), directory)) return std::nullopt;
  std::vector<Member> members;
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The fixed part must be there in full before its fields are read.
    if (at + kDirectoryEntrySize > directory.size() ||
        Little(directory, at, 4) != kDirectoryEntry) {
      return std::nullopt;
    }
    Member member;
    member.method = static_cast<std::uint16_t>(Little(directory, at + 10, 2));
    member.crc = Little(directory, at + 16, 4);
    member.packed_size = Little(directory, at + 20, 4);
    member.size = Little(directory, at + 24, 4);
    const std::size_t name_size = Little(directory, at + 28, 2);
    member.header_offset = Little(directory, at + 42, 4);
    member.name = directory.substr(at + kDirectoryEntrySize, name_size);
    // Steps over the fixed part, the name, the extra field and the comment. An entry named
    // "[Content_Types].xml" with neither of the last two takes 46 + 19 = 65 bytes.
    at += kDirectoryEntrySize + name_size + Little(directory, at + 30, 2) +
          Little(directory, at + 32, 2);
    members.push_back(std::move(member));
  }
  return members;
}

// Inflates (or copies) the packed bytes of `member` into `content`; false when they do not
// inflate to their end.
bool Unpack(ZipReader& zip, const Member& member, Content& content) {
  std::string header;
  if (!zip.Read(member.header_offset, kLocalHeaderSize, header) ||
      Little(header, 0, 4) != kLocalHeader) {
    return false;
  }
  // The lengths come from the local header, since its extra field may differ from the directory's.
  // With a 19-byte name and no extra field the data starts 49 bytes after the header's offset.
  const std::uint64_t start =
      member.header_offset + kLocalHeaderSize + Little(header, 26, 2) + Little(header, 28, 2);
  z_stream stream{};
  // Negative window bits select raw deflate data, which is how zip stores it, without a zlib
  // header. A stored member sets up no inflater.
  if (member.method == kDeflated && inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  constexpr std::size_t kPiece = 64 * 1024;
  std::string packed;
  std::array<char, kPiece> unpacked{};
  int state = Z_OK;
  for (std::uint64_t done = 0; done < member.packed_size && state == Z_OK;) {
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, member.packed_size - done));
    // A short read leaves the state at Z_OK and the copied size too small, so both kinds of member
    // fail at the checks below.
    if (!zip.Read(start + done, size, packed)) break;
    done += size;
    if (member.method == kStored) {
      content.Add(packed);
      continue;
    }
    stream.next_in = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    // One piece may inflate to far more than the output array holds. The loop goes on while input
    // is left or the array came back full, as zlib may then hold more output.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(unpacked.data());
      stream.avail_out = static_cast<uInt>(unpacked.size());
      state = inflate(&stream, Z_NO_FLUSH);
      content.Add({unpacked.data(), unpacked.size() - stream.avail_out});
    } while (state == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0));
    // All the input taken and all its output given: the next piece is wanted.
    if (state == Z_BUF_ERROR && stream.avail_in == 0) state = Z_OK;
  }
  // Returns before inflateEnd, because no inflater was started for a stored member.
  if (member.method == kStored) return content.size == member.packed_size;
  inflateEnd(&stream);
  // Running out of packed bytes is not enough: the deflate stream must have reached its own end
  // mark.
  return state == Z_STREAM_END;
}

bool IsXml(std::string_view name) { return name.ends_with(".xml") || name.ends_with(".rels"); }

// The number of the worksheet `name` ("xl/worksheets/sheet3.xml": 3), or 0 for another member.
std::size_t WorksheetNumber(std::string_view name) {
  constexpr std::string_view kPrefix = "xl/worksheets/sheet";
  if (!name.starts_with(kPrefix) || !name.ends_with(".xml")) return 0;
  std::size_t number = 0;
  // The 4 is the length of ".xml". For "xl/worksheets/sheet12.xml" that leaves 25 - 19 - 4 = 2
  // characters, "12"; with no digits at all the number stays 0, which means no worksheet.
  for (const char digit : name.substr(kPrefix.size(), name.size() - kPrefix.size() - 4)) {
    if (digit < '0' || digit > '9') return 0;
    number = number * 10 + static_cast<std::size_t>(digit - '0');
  }
  return number;
}

}  // namespace

// Returns a text for the first fault found, or nothing when the workbook matches. `sheets` is in
// the order of the sheet numbers: its first element describes sheet1.xml.
std::optional<std::string> WorkbookFault(const std::filesystem::path& path,
                                         std::span<const SheetRows> sheets) {
  ZipReader zip(path);
  if (!zip.ok()) return "the workbook cannot be read back";
  const auto members = Directory(zip);
  if (!members || members->empty()) return "the workbook's zip directory is not whole";
  std::size_t sheets_seen = 0;
  for (const Member& member : *members) {
    Content content;
    content.xml = IsXml(member.name);
    const std::string fault = "the workbook's " + member.name + " is not whole";
    // Unpack must come before the comparisons, since it fills `content`. An unknown method is
    // refused ahead of it, as Unpack tells just these two apart.
    if ((member.method != kStored && member.method != kDeflated) || !Unpack(zip, member, content) ||
        content.size != member.size || content.crc != member.crc ||
        (content.xml && !content.check.Whole())) {
      return fault;
    }
    const std::size_t number = WorksheetNumber(member.name);
    if (number == 0) continue;
    ++sheets_seen;
    // The number is checked against the span before it serves as an index, so a worksheet beyond
    // those expected is a fault of that member.
    if (number > sheets.size() || content.check.rows() != sheets[number - 1].rows ||
        content.check.last_row() != sheets[number - 1].last_row) {
      return fault;
    }
  }
  // An absent worksheet has no member to fail on, so it shows only in the count.
  if (sheets_seen != sheets.size()) return "the workbook lacks a worksheet";
  return std::nullopt;
}

}  // namespace rollbook
