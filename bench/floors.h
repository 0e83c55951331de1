#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace rollbook::bench {

// What the plain system calls cost for the same bytes a pass moves: the lower bounds that the
// record passes are held against.
inline constexpr std::size_t kReadBlockSize = std::size_t{1} << 20;
// As a C program with a buffer of its own writes.
inline constexpr std::size_t kWriteBlockSize = std::size_t{64} << 10;

// Reads the whole file in blocks of kReadBlockSize; returns the bytes read.
std::size_t ReadInBlocks(const std::filesystem::path& path);

// Appends `bytes` to the (emptied) file, or writes them into a named pipe, in blocks of
// kWriteBlockSize.
void WriteInBlocks(const std::filesystem::path& path, std::string_view bytes);

// Appends `bytes` to the file (or writes them into a pipe) with one write per line, a line
// ending after each line feed, as a C program without a buffer writes. Returns the number of
// writes.
std::size_t WriteLines(const std::filesystem::path& path, std::string_view bytes);

}  // namespace rollbook::bench
