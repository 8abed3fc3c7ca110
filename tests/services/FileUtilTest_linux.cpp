// The file utilities on what only Linux has here: named pipes in folders, links that need no
// privilege, files whose status does not tell their size, a per-process limit on file sizes that
// makes a write fail, and a program's own fsync standing in for the system's.

#include "services/FileUtil.h"
#include "tests/services/support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <dlfcn.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kestrovanmixer::services;
using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace
{

// While set, called with the path of each descriptor that this program flushes; false makes that
// flush fail as a failing disk does.
std::function<bool(const fs::path&)> gOnFsync;

} // namespace

// This program's fsync, which the services' code reaches in place of the system's.
extern "C" int fsync(int fd)
{
  if (gOnFsync)
  {
    char path[PATH_MAX] = {};
    const ssize_t size = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof(path) - 1);
    if (!gOnFsync(size > 0 ? fs::path(std::string(path, static_cast<std::size_t>(size))) : fs::path()))
    {
      errno = EIO;
      return -1;
    }
  }
  static const auto systemFsync = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  return systemFsync(fd);
}

TEST(WritingFiles, FlushesTheDataBeforeTheRenameAndTheFolderAfterIt)
{
  // What a crash right after a write leaves is whole only when the new data were on the disk before
  // the rename, and the rename before the writer reported success.
  struct Flush
  {
    std::string what;   // the file's name, or "folder"
    std::string target; // what the target held meanwhile
    bool operator==(const Flush&) const = default;
  };
  TempFolder tmp;
  const fs::path target = tmp / "Foo.qvpreset";
  const fs::path folder = fs::canonical(tmp.Path()); // as the descriptor names it
  std::vector<Flush> flushes;
  gOnFsync = [&](const fs::path& flushed)
  {
    flushes.push_back({flushed == folder ? "folder" : flushed.filename().string(), ReadBytes(target)});
    return true;
  };
  WriteBytes(target, "old");
  std::string error;
  const bool partial = WriteFileViaPartial(target, "new", error);
  const std::vector<Flush> viaPartial = flushes;
  flushes.clear();
  const bool temp = WriteFileViaTemp(target, "newer");
  gOnFsync = nullptr;

  EXPECT_TRUE(partial);
  ASSERT_EQ(viaPartial.size(), 2u);
  EXPECT_EQ(viaPartial[0].what.rfind("Foo.qvpreset.partial-", 0), 0u) << viaPartial[0].what;
  EXPECT_EQ(viaPartial[0].target, "old");
  EXPECT_EQ(viaPartial[1], (Flush{"folder", "new"}));
  EXPECT_TRUE(temp);
  ASSERT_EQ(flushes.size(), 2u);
  EXPECT_EQ(flushes[0].what.rfind("Foo.qvpreset.tmp-", 0), 0u) << flushes[0].what;
  EXPECT_EQ(flushes[0].target, "new");
  EXPECT_EQ(flushes[1], (Flush{"folder", "newer"}));
}

TEST(WritingFiles, AFlushFailingBeforeTheRenameFailsTheWriteOneFailingAfterItDoesNot)
{
  // Once the rename is made the target holds the new file: a folder that the disk will not flush
  // then must not turn a save into a reported failure.
  struct Case
  {
    const char* what;
    bool folderFails; // else the side file's flush fails
    bool written;
    std::string target;
  };
  const Case cases[] = {{"the side file's flush fails", false, false, "old"},
                        {"the folder's flush fails", true, true, "new"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TempFolder tmp;
    const fs::path target = tmp / "Foo.qvpreset";
    const fs::path folder = fs::canonical(tmp.Path());
    WriteBytes(target, "old");
    gOnFsync = [&](const fs::path& flushed) { return (flushed == folder) != c.folderFails; };
    std::string error = "untouched";
    const bool written = WriteFileViaPartial(target, "new", error);
    gOnFsync = nullptr;

    EXPECT_EQ(written, c.written);
    EXPECT_EQ(error, c.written ? "untouched" : "could not write " + PathToUtf8(target));
    EXPECT_EQ(ReadBytes(target), c.target);
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), {}), 1); // no side file left
  }
}

TEST(ReadSmallFile, ReadsWhatAFileHoldsWhateverItsStatusSays)
{
  // Files of the kernel's report no size, yet hold text.
  const std::optional<std::string> status = ReadSmallFile("/proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->rfind("Name:", 0), 0u);
  EXPECT_EQ(ReadSmallFile("/proc/self/status", 8), std::nullopt); // and the limit still holds
}

TEST(ReadSmallFile, NamedPipeGivesNothingWithoutBlocking)
{
  // A pipe with no writer would block a plain open for reading forever.
  TempFolder tmp;
  ASSERT_EQ(::mkfifo((tmp / "updates.json").c_str(), 0600), 0);
  EXPECT_EQ(ReadSmallFile(tmp / "updates.json"), std::nullopt);
}

TEST(ReadSmallFile, FollowsLinks)
{
  TempFolder tmp;
  WriteBytes(tmp / "bytes", std::string("a\r\n\0b\xff", 6));
  fs::create_symlink(tmp / "bytes", tmp / "link");
  EXPECT_EQ(ReadSmallFile(tmp / "link"), std::string("a\r\n\0b\xff", 6));
}

TEST(WriteFileViaTemp, FailedWriteKeepsTheTargetWhole)
{
  // Running as root, permissions cannot make a write fail; a file-size limit can. It applies to the
  // whole process, so the write runs in a child.
  TempFolder tmp;
  const fs::path target = tmp / "updates.json";
  WriteBytes(target, "old content");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
    const rlimit limit{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // 1000 bytes sit in the stream's buffer until the close; 100000 fail in the write itself.
    const bool written = WriteFileViaTemp(target, std::string(1000, 'n')) ||
                         WriteFileViaTemp(target, std::string(100000, 'n'));
    ::_exit(written ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported success";
  EXPECT_EQ(ReadBytes(target), "old content");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(tmp.Path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"updates.json"});
}

TEST(ListFilesWithExtension, ListsLinksToFilesOnly)
{
  TempFolder tmp;
  WriteBytes(tmp / "Target.txt", "x");
  fs::create_directory(tmp / "Bar");
  fs::create_symlink(tmp / "Target.txt", tmp / "Link.qvpreset");
  fs::create_symlink(tmp / "Bar", tmp / "FolderLink.qvpreset");
  fs::create_symlink(tmp / "gone", tmp / "Dangling.qvpreset");
  EXPECT_EQ(ListFilesWithExtension(tmp.Path(), ".qvpreset"), std::vector<fs::path>{tmp / "Link.qvpreset"});
}
