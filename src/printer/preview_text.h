#pragma once

#include <array>
#include <string>
#include <string_view>

namespace rollbook {

// Printer bytes as text for people, the form of "--printer -": the printer's line ends (CR LF)
// become LF, every other control byte (the program prints none of its own, so they come from
// member data: NUL fill, an ESC sequence, a stray CR or LF) is dropped as the tables drop it, so
// that no member can send a terminal a sequence, and code page 437's characters are written in
// the locale's character set (see LocaleText).
class PreviewText {
 public:
  // Takes the locale's character set as it is set now.
  PreviewText();

  // Appends the text of `bytes` to `text`; a CR at their end waits for the next byte.
  void Convert(std::string_view bytes, std::string& text);

 private:
  std::array<std::string, 256> characters_;
  bool holding_return_ = false;
};

}  // namespace rollbook
