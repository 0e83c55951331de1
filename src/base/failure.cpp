#include "base/failure.h"

#include <csignal>
#include <cstdio>
#include <cstring>

namespace rollbook {

namespace {

// FNV-1a over the file's base name, so that the value does not depend on the build folder.
std::uint16_t HashFileName(std::string_view path) {
  const auto slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (const char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFu));
}

}  // namespace

Location Location::Of(std::source_location where) {
  return Location{HashFileName(where.file_name()), static_cast<std::uint16_t>(where.line())};
}

Failure::Failure(std::string message, SystemError error, std::source_location where)
    : message_(std::move(message)),
      reason_(std::strerror(error.number)),
      location_(Location::Of(where)) {}

std::string Failure::StandardErrorText() const {
  std::string line = "rollbook: ";
  if (!subject_.empty()) line += subject_ + ": ";
  // The system's own words stand in for the stop message: its reason, or else the first line
  // of what it said.
  std::string_view rest = detail_;
  if (!reason_.empty()) {
    line += reason_;
  } else if (!rest.empty()) {
    const auto end = rest.find('\n');
    line += rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  } else {
    line += message_;
  }
  return line + "\n" + std::string(rest);
}

int ProgramEnd::ExitStatus() const {
  switch (reason_) {
    case EndReason::kNormal:
    case EndReason::kInputClosed:
      return 0;
    case EndReason::kFatalStop:
      return 1;
    case EndReason::kBreak:
      return 128 + SIGINT;
    case EndReason::kSignal:
      return 128 + signal_;
  }
  return 1;
}

std::string Location::Text() const {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
  return text;
}

}  // namespace rollbook
