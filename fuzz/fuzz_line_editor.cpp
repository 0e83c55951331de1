// Fuzzes the keyboard side of the prompts. The first input byte picks one of three flows:
//   0: the prompts of a whole Console (PromptText and PromptInteger by turns) fed a key script;
//   1: the line editor and its echo on a screen, key by key, checking the echo cell by cell;
//   2: the terminal's key decoder fed the raw bytes, whole and in pieces.
// The rest of the input is the key script (see DecodeKeys) or the raw terminal bytes.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "console/answer_echo.h"
#include "console/console.h"
#include "keys/key.h"
#include "line_editor/line_editor.h"
#include "screen/screen.h"
#include "terminal/key_decoder.h"
#include "test_support/fake_console.h"

namespace rollbook {
namespace {

using std::chrono::milliseconds;

constexpr std::size_t kMostKeys = 10'000;

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

void CheckCursor(const Screen& screen) {
  Check(screen.row() >= 1 && screen.row() <= Screen::kRows);
  Check(screen.column() >= 1 && screen.column() <= Screen::kColumns + 1);
}

// Reads the fuzz bytes as keys:
//   0x00-0xDF          a character key of that byte;
//   0xE0-0xEA          a named key (Enter, Backspace, Del, Ins, Left, Right, Home, End, Esc,
//                      Break), 0xEA an extended key whose scan code is the next byte;
//   0xEB-0xEF          Esc, then "[" and up to (byte - 0xEA) more bytes as characters, the way
//                      an unknown escape sequence reaches a program that reads keys;
//   0xF0-0xFF n k...   the key that follows, (byte - 0xEF) x (n + 1) x 8 times, so that a short
//                      input holds a long answer (at most kMostKeys keys in all).
class KeyScript {
 public:
  explicit KeyScript(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::vector<Key> Keys() {
    std::vector<Key> keys;
    while (at_ < bytes_.size() && keys.size() < kMostKeys) Decode(keys);
    if (keys.size() > kMostKeys) keys.resize(kMostKeys);
    return keys;
  }

 private:
  std::uint8_t Take() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }

  void Decode(std::vector<Key>& keys) {
    static constexpr KeyCode kNamed[] = {
        KeyCode::kEnter, KeyCode::kBackspace, KeyCode::kDelete, KeyCode::kInsert, KeyCode::kLeft,
        KeyCode::kRight, KeyCode::kHome,      KeyCode::kEnd,    KeyCode::kEscape, KeyCode::kBreak};
    const std::uint8_t byte = Take();
    if (byte < 0xE0) {
      keys.push_back(Key::Character(byte));
    } else if (byte < 0xEA) {
      keys.push_back(Key::Named(kNamed[byte - 0xE0]));
    } else if (byte == 0xEA) {
      keys.push_back(Key{KeyCode::kExtended, Take()});
    } else if (byte < 0xF0) {
      keys.push_back(Key::Named(KeyCode::kEscape));
      keys.push_back(Key::Character('['));
      for (int left = byte - 0xEA; left > 0 && at_ < bytes_.size(); --left) {
        keys.push_back(Key::Character(Take()));
      }
    } else {
      const std::size_t times = static_cast<std::size_t>(byte - 0xEF) * (Take() + 1u) * 8;
      std::vector<Key> one;
      if (at_ < bytes_.size()) Decode(one);
      for (std::size_t n = 0; n < times && keys.size() < kMostKeys; ++n) {
        keys.insert(keys.end(), one.begin(), one.end());
      }
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Looks at the screen every time the console waits for a key.
class CheckingDisplay : public Display {
 public:
  void Show(const Screen& screen) override { CheckCursor(screen); }
};

// The prompts of a whole console: each answer comes back, or the program ends (the script
// ran out, or a break stop); nothing else may leave the console.
void PromptFlow(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  test_support::FakeClock clock;
  test_support::ScriptedKeys keys(clock);
  test_support::MemoryPrinterOpener printer;
  CheckingDisplay display;
  const bool interactive = (bytes[0] & 1) != 0;
  Console console(display, keys, clock, printer, interactive);
  console.Locate(bytes[0] % Screen::kRows + 1, bytes[0] / 3 % Screen::kColumns + 1);
  for (const Key& key : KeyScript(bytes.subspan(1)).Keys()) keys.Press(key);
  std::size_t answers = 0;
  try {
    while (true) {
      if (answers % 2 == 0) {
        const std::string value = console.PromptText("Answer > ");
        Check(value.size() <= LineEditor::kMaxLength);
      } else {
        console.PromptInteger("Number > ");
      }
      ++answers;
      CheckCursor(console.screen());
      Check(console.screen().column() == 1);  // an accepted answer ends its line
    }
  } catch (const ProgramEnd&) {
    CheckCursor(console.screen());
  } catch (...) {
    __builtin_trap();
  }
  Check(printer.bytes().empty());
}

struct Cell {
  int row;
  int column;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The cell of answer character `index` for an answer that starts at row 1, `start_column`.
Cell CellOf(std::size_t index, int start_column) {
  const auto offset = static_cast<int>(index) + start_column - 1;
  return Cell{1 + offset / Screen::kColumns, offset % Screen::kColumns + 1};
}

// The cursor stands on the cell of `index`, or at column 81 of the row before when that cell
// starts a row: the same place, since the next character wraps there first.
bool CursorAt(const Screen& screen, Cell cell) {
  const Cell cursor{screen.row(), screen.column()};
  return cursor == cell || (cell.column == 1 && cursor == Cell{cell.row - 1, Screen::kColumns + 1});
}

// The editor and its echo, key by key. An answer of 255 characters from any column of row 1
// ends by row 5, so the screen never scrolls and the echo can be checked against the editor
// after every key: the answer's characters in their cells, blanks where a longer answer
// stood, the cursor on the editor's cursor.
void EchoFlow(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  const int start_column = bytes[0] % Screen::kColumns + 1;
  Screen screen;
  std::optional<LineEditor> editor;
  std::optional<AnswerEcho> echo;
  std::size_t longest = 0;
  const auto start = [&] {
    screen.Clear();
    screen.Locate(1, start_column);
    editor.emplace();
    echo.emplace(screen);
    longest = 0;
  };
  start();
  for (const Key& key : KeyScript(bytes.subspan(1)).Keys()) {
    const std::string before = editor->text();
    const LineEditor::Outcome outcome = editor->Apply(key);
    const std::string& text = editor->text();
    Check(text.size() <= LineEditor::kMaxLength);
    Check(editor->cursor() <= text.size());
    switch (outcome) {
      case LineEditor::Outcome::kRefused:
        Check(text == before && text.size() == LineEditor::kMaxLength);
        continue;
      case LineEditor::Outcome::kAccepted:
      case LineEditor::Outcome::kBreak:
        Check(text == before);
        start();
        continue;
      case LineEditor::Outcome::kEditing:
        break;
    }
    echo->Update(text, editor->cursor());
    CheckCursor(screen);
    longest = std::max(longest, text.size());
    for (std::size_t at = 0; at < longest; ++at) {
      const Cell cell = CellOf(at, start_column);
      const std::uint8_t shown = at < text.size() ? static_cast<std::uint8_t>(text[at]) : ' ';
      Check(screen.At(cell.row, cell.column) == shown);
    }
    Check(CursorAt(screen, CellOf(editor->cursor(), start_column)));
    Check(screen.scrolls() == 0);
  }
}

std::vector<Key> DecodeAll(KeyDecoder& decoder) {
  std::vector<Key> keys;
  while (const auto key = decoder.Next(milliseconds::zero())) keys.push_back(*key);
  while (const auto key = decoder.Next(KeyDecoder::kEscapeTimeout)) keys.push_back(*key);
  return keys;
}

bool Valid(const Key& key) {
  switch (key.code) {
    case KeyCode::kCharacter:
      return key.byte != 0 && key.byte != 0x1B;
    case KeyCode::kExtended:
      return true;
    default:
      return key.byte == 0;
  }
}

// The key decoder: every key it gives is well formed, a quiet terminal leaves nothing held,
// and bytes that arrive in pieces decode to the same keys as the same bytes in one piece.
void DecoderFlow(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data() + 1), bytes.size() - 1);
  KeyDecoder whole;
  whole.Feed(raw);
  const std::vector<Key> keys = DecodeAll(whole);
  Check(!whole.waiting());
  for (const Key& key : keys) Check(Valid(key));

  KeyDecoder pieces;
  std::vector<Key> piece_keys;
  const std::size_t step = bytes[0] % 7 + 1;
  for (std::size_t at = 0; at < raw.size(); at += step) {
    pieces.Feed(raw.substr(at, step));
    while (const auto key = pieces.Next(milliseconds::zero())) piece_keys.push_back(*key);
  }
  for (const Key& key : DecodeAll(pieces)) piece_keys.push_back(key);
  Check(!pieces.waiting());
  Check(piece_keys == keys);
}

}  // namespace
}  // namespace rollbook

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      rollbook::PromptFlow(rest);
      break;
    case 1:
      rollbook::EchoFlow(rest);
      break;
    default:
      rollbook::DecoderFlow(rest);
      break;
  }
  return 0;
}
