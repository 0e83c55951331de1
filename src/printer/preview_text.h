#pragma once

#include <array>
#include <climits>
#include <cstddef>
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

  // Appends the text of `bytes` to `text`, converting while it copies; a CR at their end waits
  // for the next byte.
  void Convert(std::string_view bytes, std::string& text);

 private:
  // The locale's bytes for one character of code page 437's high half (0x80 to 0xFF).
  struct Encoded {
    std::array<char, MB_LEN_MAX> bytes{};
    std::size_t size = 0;
    std::string_view View() const { return {bytes.data(), size}; }
  };

  std::array<Encoded, 128> high_half_;
  bool holding_return_ = false;
};

}  // namespace rollbook
