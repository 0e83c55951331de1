/*
 * Builds made-up members from nothing but their index and writes them out as a user file. Each
 * member gets its own generator seeded from the index; names, streets, phone endings and counters
 * are drawn from it, while place and security level are picked by the index directly.
 * SampleUserFile joins the members in index order, and WriteSampleUserFile has all the bytes ready
 * before it opens the target. No state is shared between members, so a longer file begins with the
 * bytes of a shorter one.
 */
#include "tools/sample_users.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace rollbook {
namespace {

// A small linear congruential generator (the constants of Numerical Recipes), seeded from the
// member's index so that every member can be built on its own.
class SampleRandom {
 public:
  // Unsigned arithmetic wraps by definition, so any index is usable. The multiplier is odd, so
  // different indexes give different starting states. One value is thrown away so that the first
  // draw is already a step away from the seed.
  explicit SampleRandom(int index)
      : state_(static_cast<std::uint32_t>(index) * 2654435761u + 12345u) {
    Next();
  }

  std::uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after very few steps, so they are dropped; 24 bits
    // remain, enough for the largest limit used here, 2000000.
    return state_ >> 8;
  }
  // A value from 0 to limit - 1.
  std::uint32_t Below(std::uint32_t limit) { return Next() % limit; }
  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& items) {
    // The array must not be empty, as N is the divisor in Below.
    return items[Below(static_cast<std::uint32_t>(N))];
  }

 private:
  std::uint32_t state_;
};

constexpr std::array<std::string_view, 24> kFirstNames = {
    "James", "Mary",  "Robert", "Patricia", "John",   "Jennifer", "Michael", "Linda",
    "David", "Susan", "Thomas", "Karen",    "Daniel", "Nancy",    "Paul",    "Betty",
    "Mark",  "Helen", "Steven", "Dorothy",  "Edward", "Margaret", "Bob",     "Christopher"};

// The tests look for a last name that leaves no blank at the end of its field; the longest entry,
// Montgomery-Smith, is the one to keep for that.
constexpr std::array<std::string_view, 24> kLastNames = {
    "Smith",    "Johnson", "Williams", "Brown", "Jones",  "Miller",  "Davis",  "Wilson",
    "Anderson", "Taylor",  "Thomas",   "Moore", "Martin", "Jackson", "White",  "Harris",
    "Clark",    "Lewis",   "Walker",   "Hall",  "Young",  "King",    "Wright", "Montgomery-Smith"};

constexpr std::array<std::string_view, 12> kStreets = {
    "Maple Ave",   "Oak St",     "Elm Street", "Main St",       "Cedar Ln",   "Pine Road",
    "Chestnut St", "Walnut Ave", "Market St",  "Lincoln Hwy E", "Park Place", "Orchard Dr"};

// City and state go together; the casings and spellings are the point of the table.
struct Place {
  std::string_view city;
  std::string_view state;
  std::string_view zip;  // the five-digit part
};

// Springfield stands here six times in four casings, which the tests count. Changing the number of
// entries changes the place of nearly every member from the table's end on.
constexpr std::array<Place, 20> kPlaces = {{
    {"Springfield", "PA", "19064"},   {"Harrisburg", "Pa", "17101"},
    {"SPRINGFIELD", "IL", "62701"},   {"Lancaster", "pa", "17602"},
    {"springfield", "Pa.", "19064"},  {"York", "Pennsylvania", "17401"},
    {"Springfield", "MA", "01103"},   {"Dover", "DE", "19901"},
    {"Philadelphia", "PA", "19103"},  {"Albany", "NY", "12207"},
    {"SpringField", "MO", "65806"},   {"Pittsburgh", "PA", "15222"},
    {"Trenton", "NJ", "08608"},       {"Baltimore", "MD", "21201"},
    {"Springfield", "OH", "45502"},   {"Reading", "pa", "19601"},
    {"Columbus", "OH", "43215"},      {"Camp Hill", "Pa", "17011"},
    {"State College", "PA", "16801"}, {"Richmond", "VA", "23219"},
}};

// Holds both ends of the 16-bit range. With 15 levels against 20 places, the pairing of place and
// level repeats only after 60 members.
constexpr std::array<std::int16_t, 15> kSecurityLevels = {
    10, 0, 20, -1, 30, 100, 1000, 50, 32767, 5, -32768, 255, 12000, 10, -20};

// A counter as the board keeps it: mostly small, sometimes zero, now and then large or negative.
std::int32_t SampleCounter(SampleRandom& random) {
  // Of twenty rolls, three give zero, one gives -1 to -50, one gives 10000 to 2009999, and the
  // other fifteen give 0 to 499.
  const auto roll = random.Below(20);
  if (roll < 3) return 0;
  // The cast comes before the minus sign, since negating the unsigned value would wrap to a huge
  // number.
  if (roll == 3) return -static_cast<std::int32_t>(random.Below(50)) - 1;
  if (roll == 4) return static_cast<std::int32_t>(random.Below(2000000)) + 10000;
  return static_cast<std::int32_t>(random.Below(500));
}

std::string PhoneNumber(int index, SampleRandom& random) {
  // Adding 100 and cutting the first digit keeps the leading zero: a draw of 7 makes 107 and then
  // "07".
  std::string last = std::to_string(100 + random.Below(100)).substr(1);  // 00 to 99
  // The index picks the style, so three members in a row show all three. Member 7 gets the one
  // with the area code in brackets.
  switch (index % 3) {
    case 0:
      return "555-01" + last;
    case 1:
      return "(717) 555-01" + last;
    default:
      return "215-555-01" + last;
  }
}

std::string ZipCode(const Place& place, SampleRandom& random) {
  std::string zip(place.zip);
  // About one zip in three gets an extension, from 1000 to 9999 so that it has four digits without
  // padding.
  if (random.Below(3) == 0) zip += "-" + std::to_string(1000 + random.Below(9000));
  return zip;
}

}  // namespace

RecordBuilder SampleMember(int index) {
  SampleRandom random(index);
  // The places and security levels cycle, so that even a small file holds every variant.
  const auto cycle = static_cast<std::size_t>(index);
  // Member 23 gets place 3, Lancaster, and security level entry 8, which is 32767.
  const Place& place = kPlaces[cycle % kPlaces.size()];
  RecordBuilder member;
  // The fields draw from one generator, so adding, removing or moving a draw changes the fields
  // that come after it. The last counter is reduced modulo 30000 because it has to fit 16 bits
  // while a large draw can reach 2009999; the remainder keeps the sign of a negative one.
  member.FirstName(random.Pick(kFirstNames))
      .LastName(random.Pick(kLastNames))
      .PhoneNumber(PhoneNumber(index, random))
      .StreetAddress(std::to_string(1 + random.Below(9999)) + " " +
                     std::string(random.Pick(kStreets)))
      .City(place.city)
      .State(place.state)
      .ZipCode(ZipCode(place, random))
      .SecurityLevel(kSecurityLevels[cycle % kSecurityLevels.size()])
      .TimesOn(SampleCounter(random))
      .Uploads(SampleCounter(random))
      .Downloads(SampleCounter(random))
      .MessagesRead(SampleCounter(random))
      .MessagesLeft(SampleCounter(random))
      .BulletinsRead(SampleCounter(random))
      .LostCarriers(static_cast<std::int16_t>(SampleCounter(random) % 30000));
  return member;
}

std::string SampleUserFile(int count) {
  std::vector<RecordBuilder> members;
  for (int index = 0; index < count; ++index) members.push_back(SampleMember(index));
  return UserFileBytes(members);
}

void WriteSampleUserFile(const std::filesystem::path& path, int count, ExistingFile existing) {
  // Built before the file is opened, because opening with "wb" already empties a file that is
  // there.
  const std::string bytes = SampleUserFile(count);
  // "x": the file is created here or not opened at all, so nothing already there is touched.
  std::FILE* out = std::fopen(path.c_str(), existing == ExistingFile::kKeep ? "wbx" : "wb");
  if (out == nullptr) {
    // Only this error gets its own type, which lets the caller tell a file that was kept from one
    // that could not be written.
    if (errno == EEXIST) throw SampleFileExists(path.string() + " exists");
    throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose stands first so that the stream is closed even after a short write. Its result counts
  // too: buffered bytes may reach the disk only here, and a full disk may show only then.
  if (std::fclose(out) != 0 || !written) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace rollbook
