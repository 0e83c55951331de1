#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace rollbook {

// Bytes gathered on their way to the printer. Appending is inline and copies in place while the
// room lasts: a record pass appends a few short pieces for every printer line, and std::string's
// out-of-line append was a tenth of its time. The room only grows; clear keeps it.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(std::size_t room) { Reserve(room); }

  void Append(std::string_view bytes) {
    const std::size_t size = bytes.size();
    if (size > room_ - size_) Reserve(size_ + size);
    char* const to = bytes_.get() + size_;
    const char* const from = bytes.data();
    // The short pieces of a printer line copied inline, as two copies of a fixed size that
    // may overlap; an empty view may have no data to copy from.
    if (size >= 16 && size <= 32) {
      std::memcpy(to, from, 16);
      std::memcpy(to + size - 16, from + size - 16, 16);
    } else if (size >= 8 && size < 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size != 0) {
      std::memcpy(to, from, size);
    }
    size_ += size;
  }

  std::string_view view() const { return {bytes_.get(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  // Drops the first `count` bytes (at most size()), keeping the rest in order.
  void DropFront(std::size_t count) {
    if (count < size_) std::memmove(bytes_.get(), bytes_.get() + count, size_ - count);
    size_ = count < size_ ? size_ - count : 0;
  }

  // Makes room for `room` bytes in all, at least doubling it, keeping what is gathered.
  void Reserve(std::size_t room) {
    if (room <= room_) return;
    const std::size_t grown = room > 2 * room_ ? room : 2 * room_;
    auto bytes = std::make_unique_for_overwrite<char[]>(grown);
    if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    room_ = grown;
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t room_ = 0;
};

}  // namespace rollbook
