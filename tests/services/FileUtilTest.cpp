/*
 * Tests the file helpers, each case in a fresh TempFolder. It covers ReadSmallFile's size limit
 * and refusals, and WriteFileViaPartial and WriteFileViaTemp replacing a target without leaving a
 * file of their own beside it. It also covers RemoveFile's error text, ListFilesWithExtension's
 * matching and UTF-8 path conversion. Leftovers lists what else sits in a folder after a write.
 */
#include "services/FileUtil.h"
#include "tests/services/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using namespace kestrovanmixer::services;
using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace
{

// Names in `folder` other than `keep`: what a writer left behind.
std::vector<std::string> Leftovers(const fs::path& folder, const std::string& keep)
{
  std::vector<std::string> names;
  // Only the folder's direct entries are listed, not those of its subfolders.
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename() != keep) names.push_back(entry.path().filename().string());
  return names;
}

} // namespace

TEST(ReadSmallFile, SizesAndKinds)
{
  TempFolder tmp;
  // A file of exactly kMaxSmallFileBytes is read, and one byte more is refused, so the limit
  // includes its own value.
  WriteBytes(tmp / "exact", std::string(kMaxSmallFileBytes, 'x'));
  WriteBytes(tmp / "over", std::string(kMaxSmallFileBytes + 1, 'x'));
  WriteBytes(tmp / "empty", "");
  WriteBytes(tmp / "bytes", std::string("a\r\n\0b\xff", 6));
  fs::create_directory(tmp / "folder");

  EXPECT_EQ(ReadSmallFile(tmp / "exact"), std::string(kMaxSmallFileBytes, 'x'));
  EXPECT_EQ(ReadSmallFile(tmp / "over"), std::nullopt);
  EXPECT_EQ(ReadSmallFile(tmp / "empty"), std::string());
  EXPECT_EQ(ReadSmallFile(tmp / "bytes"), std::string("a\r\n\0b\xff", 6)); // binary, byte for byte
  EXPECT_EQ(ReadSmallFile(tmp / "missing"), std::nullopt);
  // A missing path and a folder both give nullopt, like an oversized file, so a caller sees no
  // difference between them.
  EXPECT_EQ(ReadSmallFile(tmp / "folder"), std::nullopt);
}

TEST(WriteFileViaPartial, CreatesFoldersReplacesAndLeavesOtherFilesAlone)
{
  TempFolder tmp;
  // Neither a nor b exists yet; the first write must create both.
  const fs::path target = tmp / "a" / "b" / "Foo.qvpreset";
  std::string error = "untouched";
  ASSERT_TRUE(WriteFileViaPartial(target, "first", error));
  EXPECT_EQ(ReadBytes(target), "first");

  // A side file of another writer (or one that a crash left) is none of this writer's business.
  WriteBytes(tmp / "a" / "b" / "Foo.qvpreset.partial", "another writer's");
  // The second content holds a zero byte and CR LF, so it is checked byte for byte.
  ASSERT_TRUE(WriteFileViaPartial(target, std::string("se\0cond\r\n", 9), error));
  EXPECT_EQ(ReadBytes(target), std::string("se\0cond\r\n", 9));
  EXPECT_EQ(error, "untouched");
  EXPECT_EQ(ReadBytes(tmp / "a" / "b" / "Foo.qvpreset.partial"), "another writer's");
  // The pre-existing .partial file is the only other entry, so the writer left nothing of its own.
  EXPECT_EQ(Leftovers(target.parent_path(), "Foo.qvpreset"),
            std::vector<std::string>{"Foo.qvpreset.partial"});
}

TEST(WriteFileViaPartial, FailuresReportThePathAndLeaveNoSideFile)
{
  TempFolder tmp;
  struct Case
  {
    const char* what;
    fs::path target;
  };
  // A folder at the target's path makes the write fail, and that folder must survive it.
  fs::create_directories(tmp / "folder" / "Foo.qvpreset");
  WriteBytes(tmp / "file", "a regular file where a folder is needed");
  const Case cases[] = {
      {"target is a folder", tmp / "folder" / "Foo.qvpreset"},
      {"parent is a regular file", tmp / "file" / "Foo.qvpreset"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(WriteFileViaPartial(c.target, "x", error));
    // The message carries the full target path, converted with PathToUtf8.
    EXPECT_EQ(error, "could not write " + PathToUtf8(c.target));
  }
  EXPECT_TRUE(fs::is_directory(tmp / "folder" / "Foo.qvpreset"));
  // After both failures, no side file sits beside the folder.
  EXPECT_TRUE(Leftovers(tmp / "folder", "Foo.qvpreset").empty());
  EXPECT_EQ(ReadBytes(tmp / "file"), "a regular file where a folder is needed");
}

TEST(WriteFileViaTemp, ReplacesTheTargetAndLeavesNoTemporary)
{
  TempFolder tmp;
  const fs::path target = tmp / "new" / "updates.json";
  ASSERT_TRUE(WriteFileViaTemp(target, "one"));
  ASSERT_TRUE(WriteFileViaTemp(target, "two"));
  EXPECT_EQ(ReadBytes(target), "two");
  // After two writes only the target remains, so each write's temporary is gone.
  EXPECT_TRUE(Leftovers(target.parent_path(), "updates.json").empty());
}

TEST(WriteFileViaTemp, FailuresLeaveNoTemporary)
{
  TempFolder tmp;
  fs::create_directories(tmp / "folder" / "updates.json");
  WriteBytes(tmp / "file", "");
  EXPECT_FALSE(WriteFileViaTemp(tmp / "folder" / "updates.json", "x")); // rename over a folder fails
  EXPECT_TRUE(Leftovers(tmp / "folder", "updates.json").empty());
  EXPECT_FALSE(WriteFileViaTemp(tmp / "file" / "updates.json", "x")); // the folder is a file
}

TEST(RemoveFile, RemovesOrNamesTheFileAlone)
{
  TempFolder tmp;
  WriteBytes(tmp / "presets" / "Foo.qvpreset", "x");
  WriteBytes(tmp / "full" / "inside", "x");
  std::string error = "untouched";
  EXPECT_TRUE(RemoveFile(tmp / "presets" / "Foo.qvpreset", error));
  EXPECT_EQ(error, "untouched");
  EXPECT_FALSE(fs::exists(tmp / "presets" / "Foo.qvpreset"));

  EXPECT_FALSE(RemoveFile(tmp / "presets" / "Foo.qvpreset", error));
  // A missing file fails, and the message names the file alone, not its folder.
  EXPECT_EQ(error, "could not delete Foo.qvpreset");
  // A folder with content is not deleted, and its file stays.
  EXPECT_FALSE(RemoveFile(tmp / "full", error));
  EXPECT_EQ(error, "could not delete full");
  EXPECT_TRUE(fs::exists(tmp / "full" / "inside"));
}

TEST(ListFilesWithExtension, ListsRegularFilesWithTheExactExtension)
{
  TempFolder tmp;
  // Only Foo.qvpreset and Foo.bar.qvpreset match: the match is case-sensitive, a name that is only
  // the extension is not listed, and the other names end differently.
  for (const char* name : {"Foo.qvpreset", "Foo.bar.qvpreset", "Foo.QVPRESET", ".qvpreset",
                           "Foo.qvpreset.partial", "qvpreset", "Target.txt"})
    WriteBytes(tmp / name, "x");
  fs::create_directory(tmp / "Bar.qvpreset");

  std::vector<fs::path> listed = ListFilesWithExtension(tmp.Path(), ".qvpreset");
  // The listing order is not fixed, so it is sorted before the comparison.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<fs::path>{tmp / "Foo.bar.qvpreset", tmp / "Foo.qvpreset"}));

  EXPECT_TRUE(ListFilesWithExtension(tmp / "missing", ".qvpreset").empty());
  EXPECT_TRUE(ListFilesWithExtension(tmp / "Foo.qvpreset", ".qvpreset").empty()); // a file, not a folder
}

TEST(PathConversions, RoundTripUtf8)
{
  // The name mixes UTF-8 sequences of two, three and four bytes with a slash.
  const std::string name = "Pr\xc3\xa9set \xe2\x82\xac/\xf0\x9f\x8e\xa4.qvpreset";
  EXPECT_EQ(PathToUtf8(PathFromUtf8(name)), name);
  // The slash is read as a separator, so the file name is only the part after it.
  EXPECT_EQ(PathFromUtf8(name).filename(), PathFromUtf8("\xf0\x9f\x8e\xa4.qvpreset"));
}
