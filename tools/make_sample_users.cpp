// Writes a sample user file of made-up members, the same bytes on every run:
//   make_sample_users [COUNT [PATH]]   (defaults: 60 members, ./USERS.DAT)
#include <charconv>
#include <cstdio>
#include <exception>
#include <string_view>

#include "tools/sample_users.h"

namespace {

constexpr int kDefaultCount = 60;
constexpr int kMaxCount = 1000000;

bool ParseCount(std::string_view text, int& count) {
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, count);
  return error == std::errc() && stop == end && count >= 0 && count <= kMaxCount;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3) {
    std::fprintf(stderr, "usage: make_sample_users [COUNT [PATH]]\n");
    return 2;
  }
  int count = kDefaultCount;
  if (argc > 1 && !ParseCount(argv[1], count)) {
    std::fprintf(stderr, "make_sample_users: COUNT must be a number from 0 to %d\n", kMaxCount);
    return 2;
  }
  const char* path = argc > 2 ? argv[2] : "USERS.DAT";
  try {
    rollbook::WriteSampleUserFile(path, count);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_sample_users: %s\n", error.what());
    return 1;
  }
  std::printf("%s: %d members\n", path, count);
  return 0;
}
