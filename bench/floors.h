#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace rollbook::bench {

// What the plain system calls cost for the same bytes a pass moves: the lower bounds that the
// record passes are held against.
inline constexpr std::size_t kBlockSize = std::size_t{1} << 20;

// Reads the whole file in blocks of kBlockSize; returns the bytes read.
std::size_t ReadInBlocks(const std::filesystem::path& path);

// Appends `bytes` to the (emptied) file in blocks of kBlockSize.
void WriteInBlocks(const std::filesystem::path& path, std::string_view bytes);

// Appends `bytes` to the file with one write per line, a line ending after each line feed: the
// calls the printer channel makes for the same output. Returns the number of writes.
std::size_t WriteLines(const std::filesystem::path& path, std::string_view bytes);

}  // namespace rollbook::bench
