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

// What became of an attempt to create a new file.
enum class NewFile
{
  written,   // created by this call, filled and flushed to the disk
  nameTaken, // something already bears the name; it was left alone
  failed     // not created, or created but not filled or flushed (and removed again)
};

// Creates `file`, which must not exist yet, writes all of `contents` and flushes them to the disk. A
// file already there, of whatever kind, is never opened: it may be another writer's.
NewFile WriteNewFileFlushed(const std::filesystem::path& file, std::string_view contents);

// Renames `from` over `to`, replacing a file there, and asks the disk to keep the rename; true when
// the rename was made. A rename that the disk could not be made to keep at once still counts: the
// target holds the new file either way.
bool RenameFlushed(const std::filesystem::path& from, const std::filesystem::path& to);

// Reads through `readSome` up to the end when that comes within maxBytes, else nothing. readSome(buffer,
// size) reads up to size bytes and gives their count: 0 at the end, below 0 on failure.
// `expectedBytes`, the size the file's status gives, only sizes the buffer at first: it holds only
// what the file holds, and grows as far as the file really goes on.
std::optional<std::string> ReadAtMost(std::size_t maxBytes, std::uintmax_t expectedBytes,
                                      const std::function<std::ptrdiff_t(char*, std::size_t)>& readSome);

} // namespace kestrovanmixer::services::detail
