#pragma once
// Every file access of the shared services: bounded reads of small files, whole-file replacement
// through a side file and a rename, removal and listing. None of these logs; failures come back as a
// result (and, for the two the user sees, a text).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovanmixer::services
{

// Largest file ReadSmallFile accepts; the limit itself is accepted.
inline constexpr std::size_t kMaxSmallFileBytes = 65536;

// Paths travel as the platform's path type; texts for the user and the framework carry UTF-8.
std::string PathToUtf8(const std::filesystem::path& path);
std::filesystem::path PathFromUtf8(std::string_view utf8);

// Any thread. The whole content of a regular file (links followed) of at most maxBytes; nothing for
// a missing file, a folder, a pipe or device, no access, or a longer file. Never blocks on a
// special file and never reads past the limit.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path,
                                         std::size_t maxBytes = kMaxSmallFileBytes);

// Any thread. Replaces `path` whole: missing folders are created, the contents go to a side file
// beside the target, "<target>.tmp-<number>", created afresh under a random name that nothing bears
// yet (so writers of one target, in any process, never share one) and flushed to the disk, which a
// rename then moves over the target. A reader meets the old file or the new one, whole. On any
// failure the side file is removed and the target keeps what it held. Returns true when the target
// was replaced, also when the disk could not be made to keep the rename at once.
bool WriteFileViaTemp(const std::filesystem::path& path, std::string_view contents);

// UI thread. As WriteFileViaTemp, through a side file "<target>.partial-<number>". On failure sets
// `error` to "could not write " and the whole target path.
bool WriteFileViaPartial(const std::filesystem::path& path, std::string_view contents, std::string& error);

// UI thread. Removes a file or an empty folder. On failure (also when nothing was there) sets
// `error` to "could not delete " and the file name alone.
bool RemoveFile(const std::filesystem::path& path, std::string& error);

// UI thread. The full paths of the regular files (links followed) in `folder` whose extension (from
// the last "." of the name, which must not be its first character) equals `extension` exactly, in
// the platform's order. A missing or unreadable folder gives an empty list. Throws
// std::filesystem::filesystem_error when stepping through the folder fails part-way.
std::vector<std::filesystem::path> ListFilesWithExtension(const std::filesystem::path& folder,
                                                          std::string_view extension);

} // namespace kestrovanmixer::services
