// The file utilities on what only Linux has here: named pipes in folders, links that need no
// privilege, and a per-process limit on file sizes that makes a write fail.

#include "services/FileUtil.h"
#include "tests/services/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace morvathine::files;
using morvathine::testing::ReadBytes;
using morvathine::testing::TempFolder;
using morvathine::testing::WriteBytes;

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
