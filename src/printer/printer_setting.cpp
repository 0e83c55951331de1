/*
 * Sorts a printer setting into a path, a queue or standard output, and words it for messages. The
 * reader keeps the original text beside the target, since the naming functions show what the
 * operator typed, while the target holds the queue or path taken from it.
 */
#include "printer/printer_setting.h"

#include <algorithm>
#include <array>

namespace rollbook {

namespace {

constexpr std::string_view kTextQueuePrefix = "lp:";
constexpr std::string_view kRawQueuePrefix = "lp-raw:";
constexpr std::array<std::string_view, 3> kStandardOutputNames{"-", "/dev/stdout", "/dev/fd/1"};

}  // namespace

PrinterSetting ReadPrinterSetting(std::string_view text) {
  PrinterSetting setting{
      .kind = PrinterSetting::Kind::kPath, .target = {}, .text = std::string(text)};
  // "lp:office" gives the target "office", and "lp:" alone an empty one. "lp-raw:" does not begin
  // with "lp:", so the order of these two tests does not matter.
  if (text.starts_with(kTextQueuePrefix)) {
    setting.kind = PrinterSetting::Kind::kTextQueue;
    setting.target = text.substr(kTextQueuePrefix.size());
  } else if (text.starts_with(kRawQueuePrefix)) {
    setting.kind = PrinterSetting::Kind::kRawQueue;
    setting.target = text.substr(kRawQueuePrefix.size());
  } else if (IsStandardOutputName(text)) {
    setting.kind = PrinterSetting::Kind::kStandardOutput;
  } else {
    // Only the target gets the default; `text` stays empty, which is how DestinationName knows to
    // show "./PRINTER.TXT".
    setting.target = text.empty() ? kDefaultPrinterFile : std::string(text);
  }
  return setting;
}

bool IsStandardOutputName(std::string_view path) {
  // Whole spellings are compared, so "/dev//stdout" counts as a path.
  return std::ranges::find(kStandardOutputNames, path) != kStandardOutputNames.end();
}

std::string EscapedSetting(std::string_view text) { return EscapedText(text); }

std::string DestinationName(const PrinterSetting& setting) {
  if (setting.kind == PrinterSetting::Kind::kStandardOutput) return "standard output";
  if (setting.text.empty()) return std::string("./") + kDefaultPrinterFile;
  return EscapedSetting(setting.text);
}

std::string DestinationDescription(const PrinterSetting& setting) {
  // Used by the two queue cases alone.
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
