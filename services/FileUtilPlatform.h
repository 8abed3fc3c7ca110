#pragma once
// The system's part of the file utilities, one twin per system (FileUtil_linux.cpp and
// FileUtil_win.cpp), and the bounded read loop that both twins share.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovanmixer::services::detail
{

// Creates or truncates `file`, writes all of `contents` and flushes them to the disk; true when
// every step succeeded.
bool WriteFlushed(const std::filesystem::path& file, std::string_view contents);

// Renames `from` over `to`, replacing a file there, and flushes the rename to the disk; false when
// the rename failed or could not be made lasting (the target may then hold the new file already).
bool RenameFlushed(const std::filesystem::path& from, const std::filesystem::path& to);

// Reads through `readSome` up to the end when that comes within maxBytes, else nothing. readSome(buffer,
// size) reads up to size bytes and gives their count: 0 at the end, below 0 on failure.
// `expectedBytes`, the size the file's status gives, only sizes the buffer at first: it holds only
// what the file holds, and grows as far as the file really goes on.
std::optional<std::string> ReadAtMost(std::size_t maxBytes, std::uintmax_t expectedBytes,
                                      const std::function<std::ptrdiff_t(char*, std::size_t)>& readSome);

} // namespace kestrovanmixer::services::detail
