#include "printer/printer_setting.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace rollbook {

namespace {

constexpr std::string_view kTextQueuePrefix = "lp:";
constexpr std::string_view kRawQueuePrefix = "lp-raw:";
constexpr std::array<std::string_view, 3> kStandardOutputNames{"-", "/dev/stdout", "/dev/fd/1"};

std::string Escaped(char byte) {
  switch (byte) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\x1b':
      return "\\e";
    case '\\':
      return "\\\\";
    default:
      break;
  }
  const auto value = static_cast<unsigned char>(byte);
  if (value >= 0x20 && value != 0x7f) return std::string(1, byte);
  std::array<char, 5> hex{};
  std::snprintf(hex.data(), hex.size(), "\\x%02X", value);
  return hex.data();
}

}  // namespace

PrinterSetting ReadPrinterSetting(std::string_view text) {
  PrinterSetting setting{
      .kind = PrinterSetting::Kind::kPath, .target = {}, .text = std::string(text)};
  if (text.starts_with(kTextQueuePrefix)) {
    setting.kind = PrinterSetting::Kind::kTextQueue;
    setting.target = text.substr(kTextQueuePrefix.size());
  } else if (text.starts_with(kRawQueuePrefix)) {
    setting.kind = PrinterSetting::Kind::kRawQueue;
    setting.target = text.substr(kRawQueuePrefix.size());
  } else if (std::ranges::find(kStandardOutputNames, text) != kStandardOutputNames.end()) {
    setting.kind = PrinterSetting::Kind::kStandardOutput;
  } else {
    setting.target = text.empty() ? kDefaultPrinterFile : std::string(text);
  }
  return setting;
}

std::string EscapedSetting(std::string_view text) {
  std::string escaped;
  for (const char byte : text) escaped += Escaped(byte);
  return escaped;
}

std::string EscapedLines(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    if (byte == '\n' || (value >= 0x20 && value != 0x7f)) {
      escaped += byte;
    } else {
      escaped += Escaped(byte);
    }
  }
  return escaped;
}

std::string DestinationName(const PrinterSetting& setting) {
  if (setting.kind == PrinterSetting::Kind::kStandardOutput) return "standard output";
  if (setting.text.empty()) return std::string("./") + kDefaultPrinterFile;
  return EscapedSetting(setting.text);
}

std::string DestinationDescription(const PrinterSetting& setting) {
  const std::string queue = setting.target.empty()
                                ? std::string("the default CUPS queue")
                                : "the CUPS queue " + EscapedSetting(setting.target);
  switch (setting.kind) {
    case PrinterSetting::Kind::kTextQueue:
      return DestinationName(setting) + ", " + queue + ", as plain text";
    case PrinterSetting::Kind::kRawQueue:
      return DestinationName(setting) + ", " + queue + ", as raw printer bytes";
    case PrinterSetting::Kind::kStandardOutput:
      return EscapedSetting(setting.text) + ", standard output";
    case PrinterSetting::Kind::kPath:
      break;
  }
  return DestinationName(setting);
}

}  // namespace rollbook
