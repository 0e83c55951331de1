#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rollbook {

// Text in the character set of the locale's LC_CTYPE, as the program's arguments come and as
// its text for people goes out. The C and POSIX locales, whose character set is ASCII alone, are
// taken as UTF-8 (as a text job's output is): cron and a bare environment run in them, and
// their arguments and readers are UTF-8 more often than not.
class LocaleText {
 public:
  // Takes the locale's character set as it is set now.
  LocaleText();

  // The name of the character set used, "UTF-8" or "ISO-8859-1", for the lines that refuse a
  // text.
  const std::string& CharacterSet() const { return character_set_; }
  // The characters of `bytes`; nullopt for bytes that are no text of the character set.
  std::optional<std::u32string> Decode(std::string_view bytes) const;
  // The bytes of `character` in the character set; "?" where it has none.
  std::string Encode(char32_t character) const;

 private:
  bool as_utf8_;
  std::string character_set_;
};

}  // namespace rollbook
