#include "services/PresetFile.h"

#include "services/Base64.h"
#include "services/FileUtil.h"

#include "tests/services/PresetTestData.h"
#include "tests/services/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace
{

using kestrovanmixer::services::ParsePresetText;
using kestrovanmixer::services::PresetEntry;
using kestrovanmixer::services::ReadPresetFile;
using presettest::kDescriptor;
using presettest::PresetText;
using testsupport::TempFolder;

const std::vector<std::uint8_t> kState{0x31, 0x53, 0x56, 0x51, 0x01}; // "MVNWUQE="

const std::string kNotAPreset = "not a Kestrovan-mixer preset: Mix.qvpreset";
const std::string kNoState = "the preset has no readable state: Mix.qvpreset";

TEST(PresetText, ReadsNameAndStateLeniently)
{
  struct Case
  {
    std::string text;
    std::string name;
  };
  const Case cases[] = {
      {"Kestrovan-mixer preset 1\nname=Morning\nstate=MVNWUQE=\n", "Morning"},
      {"Kestrovan-mixer preset 1\r\nname=Morning\r\nstate=MVNWUQE=\r\n", "Morning"},
      {"Kestrovan-mixer preset 1\nstate=MVNWUQE=\nname=Morning", "Morning"}, // any order, no final LF
      {"Kestrovan-mixer preset 1\n\nname=First\n\r\nname=Morning\nstate=MVNWUQE=\n", "Morning"},
      {"Kestrovan-mixer preset 1\nname=a=b \nstate=MVNWUQE=\n", "a=b "}, // value untrimmed
      {"Kestrovan-mixer preset 1\nName=x\nfoo\n=x\nname =y\nSTATE=QQ==\nstate=MVNWUQE=\n", ""},
      {"Kestrovan-mixer preset 1\nname=\nstate=MVNWUQE=\n", ""},
      {"Kestrovan-mixer preset 1\nstate=!!!!\nstate=MVNWUQE=\n", ""}, // the last state line decides
      {"Kestrovan-mixer preset 1\nname=Caf\xE9 \xFF\nstate=MVNWUQE=\n",
       "Caf\xE9 \xFF"}, // bytes kept as they are
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::PrintToString(c.text));
    PresetEntry entry{"stale", {1}, "stale.qvpreset"};
    std::string error;
    ASSERT_TRUE(ParsePresetText(kDescriptor, c.text, entry, error, "Mix.qvpreset")) << error;
    EXPECT_EQ(entry.name, c.name);
    EXPECT_EQ(entry.state, kState);
    EXPECT_TRUE(entry.path.empty());
    EXPECT_TRUE(error.empty());
  }
}

TEST(PresetText, RefusesWrongHeadersAndUnreadableStates)
{
  struct Case
  {
    std::string text;
    const std::string& error;
  };
  const Case cases[] = {
      {"", kNotAPreset},
      {"\nKestrovan-mixer preset 1\nstate=MVNWUQE=\n", kNotAPreset},
      {"Kestrovan-mixer preset 1 \nstate=MVNWUQE=\n", kNotAPreset},
      {"kestrovan-mixer preset 1\nstate=MVNWUQE=\n", kNotAPreset},
      {"Kestrovan-mixer preset 2\nstate=MVNWUQE=\n", kNotAPreset},
      {"\xEF\xBB\xBFKestrovan-mixer preset 1\nstate=MVNWUQE=\n", kNotAPreset}, // byte-order mark
      {std::string("K\0e\0s\0", 6), kNotAPreset},                              // UTF-16
      {"Kestrovan-mixer preset 1", kNoState},
      {"Kestrovan-mixer preset 1\n", kNoState},
      {"Kestrovan-mixer preset 1\nname=Mix\n", kNoState},
      {"Kestrovan-mixer preset 1\nstate=\n", kNoState},
      {"Kestrovan-mixer preset 1\nstate=MVNW UQE=\n", kNoState},
      {"Kestrovan-mixer preset 1\nstate=MVNWUQE= \n", kNoState},
      {"Kestrovan-mixer preset 1\nstate=MVNWUQE\n", kNoState},
      {"Kestrovan-mixer preset 1\nstate=MVNWUQ\xC3\xA9\n", kNoState},
      {"Kestrovan-mixer preset 1\nstate=MVNWUQE=\nstate=MVNWUQE\n", kNoState}, // a bad line after a good one
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::PrintToString(c.text));
    PresetEntry entry;
    std::string error;
    EXPECT_FALSE(ParsePresetText(kDescriptor, c.text, entry, error, "Mix.qvpreset"));
    EXPECT_EQ(error, c.error);
  }
}

TEST(PresetFile, ReadsNameStateAndPathAndFallsBackToTheStem)
{
  TempFolder folder;
  const auto named = folder.Write("Evening.qvpreset", PresetText("Evening news"));
  const auto unnamed = folder.Write("Morning talk.qvpreset", PresetText(""));

  PresetEntry entry;
  std::string error;
  ASSERT_TRUE(ReadPresetFile(kDescriptor, named, entry, error)) << error;
  EXPECT_EQ(entry.name, "Evening news");
  EXPECT_EQ(entry.state, kState);
  EXPECT_EQ(entry.path, named);

  ASSERT_TRUE(ReadPresetFile(kDescriptor, unnamed, entry, error)) << error;
  EXPECT_EQ(entry.name, "Morning talk");
  EXPECT_EQ(entry.path, unnamed);
}

TEST(PresetFile, RefusesAnythingButASmallRegularFile)
{
  TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "Folder.qvpreset");
  std::string big = PresetText("Big");
  big.resize(kestrovanmixer::services::kMaxPresetFileBytes + 1, '\n');
  folder.Write("Big.qvpreset", big);
  std::vector<std::string> names{"Missing.qvpreset", "Folder.qvpreset", "Big.qvpreset"};
#ifndef _WIN32 // Windows keeps pipes out of folders, and its links need a privilege
  ASSERT_EQ(mkfifo((folder.Path() / "Fifo.qvpreset").c_str(), 0600), 0); // opening it would block
  std::filesystem::create_symlink(folder.Path() / "Gone.qvpreset", folder.Path() / "Dangling.qvpreset");
  names.insert(names.end(), {"Fifo.qvpreset", "Dangling.qvpreset"});
#endif

  for (const std::string& name : names)
  {
    SCOPED_TRACE(name);
    PresetEntry entry;
    std::string error;
    EXPECT_FALSE(ReadPresetFile(kDescriptor, folder.Path() / name, entry, error));
    EXPECT_EQ(error, "not a Kestrovan-mixer preset: " + name);
  }
}

TEST(PresetText, TheRefusalTakesTheArticleOfTheProductsName)
{
  const kestrovanmixer::services::PresetDescriptor vowelFirst{".oxpreset", "Oxbow preset 1", "Oxbow",
                                                              "Oxbow"};
  PresetEntry entry;
  std::string error;
  EXPECT_FALSE(ParsePresetText(vowelFirst, "", entry, error, "Mix.oxpreset"));
  EXPECT_EQ(error, "not an Oxbow preset: Mix.oxpreset");
  EXPECT_FALSE(ParsePresetText(kDescriptor, "", entry, error, "Mix.qvpreset"));
  EXPECT_EQ(error, kNotAPreset);
}

TEST(PresetFile, AcceptsTheSizeLimitAndLinksToFiles)
{
  TempFolder folder;
  std::string limit = PresetText("Limit");
  limit.resize(kestrovanmixer::services::kMaxPresetFileBytes, '\n');
  const auto path = folder.Write("Limit.qvpreset", limit);
  std::vector<std::filesystem::path> files{path};
#ifndef _WIN32 // links need a privilege on Windows
  files.push_back(folder.Path() / "Link.qvpreset");
  std::filesystem::create_symlink(path, files.back());
#endif

  for (const auto& file : files)
  {
    PresetEntry entry;
    std::string error;
    ASSERT_TRUE(ReadPresetFile(kDescriptor, file, entry, error)) << error;
    EXPECT_EQ(entry.name, "Limit");
  }
}

TEST(PresetFile, TruncatedFileHasNoReadableState)
{
  TempFolder folder;
  const std::string text = PresetText("Cut");
  // Cut inside the state line (not at a whole base64 group) and inside the header.
  for (std::size_t length : {text.size() - 2, text.size() - 4, std::size_t{10}})
  {
    SCOPED_TRACE(length);
    const auto path = folder.Write("Cut.qvpreset", text.substr(0, length));
    PresetEntry entry;
    std::string error;
    EXPECT_FALSE(ReadPresetFile(kDescriptor, path, entry, error));
    EXPECT_FALSE(error.empty());
  }
}

} // namespace

namespace
{

using kestrovanmixer::services::ScanPresetFolder;
using kestrovanmixer::services::WritePresetFile;

std::string FileBytes(const std::filesystem::path& path)
{
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(PresetFile, WritesTheExactFormatAndReadsItBack)
{
  TempFolder folder;
  const std::filesystem::path presets = folder.Path() / "Kestrovan-mixer" / "Presets"; // not there yet
  std::vector<std::uint8_t> state(300);
  for (std::size_t i = 0; i < state.size(); ++i)
    state[i] = static_cast<std::uint8_t>(i * 7);

  std::string error;
  ASSERT_TRUE(WritePresetFile(kDescriptor, presets, "Evening news", state, error)) << error;
  const auto path = presets / "Evening news.qvpreset";
  EXPECT_EQ(FileBytes(path), "Kestrovan-mixer preset 1\nname=Evening news\nstate=" +
                                 kestrovanmixer::services::EncodeBase64(state) + "\n");
  PresetEntry entry;
  ASSERT_TRUE(ReadPresetFile(kDescriptor, path, entry, error)) << error;
  EXPECT_EQ(entry.name, "Evening news");
  EXPECT_EQ(entry.state, state);

  // Saving the same name again replaces its own file; no numbered copy appears.
  state.assign({1, 2, 3});
  ASSERT_TRUE(WritePresetFile(kDescriptor, presets, "Evening news", state, error)) << error;
  ASSERT_TRUE(ReadPresetFile(kDescriptor, path, entry, error)) << error;
  EXPECT_EQ(entry.state, state);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(presets), {}), 1);
}

TEST(PresetFile, LineBreaksInTheNameBecomeSpaces)
{
  TempFolder folder;
  std::string error;
  ASSERT_TRUE(WritePresetFile(kDescriptor, folder.Path(), "two\nlines\r\nhere", kState, error)) << error;
  const auto path = folder.Path() / "two-lines--here.qvpreset";
  EXPECT_EQ(FileBytes(path), "Kestrovan-mixer preset 1\nname=two lines  here\nstate=MVNWUQE=\n");
  PresetEntry entry;
  ASSERT_TRUE(ReadPresetFile(kDescriptor, path, entry, error)) << error;
  EXPECT_EQ(entry.name, "two lines  here");
}

TEST(PresetFile, NamesOfDevicesAreSavedAsFilesAndListed)
{
  // Windows takes any file name whose part before the first dot is a device name for the device:
  // these must still land in files of their own.
  TempFolder folder;
  const std::vector<std::string> names = {"AUX.mix", "con.old", "nul", "LPT1 .show"};
  std::string error;
  for (const std::string& name : names)
    ASSERT_TRUE(WritePresetFile(kDescriptor, folder.Path(), name, kState, error)) << error;
  std::vector<std::string> listed;
  for (const PresetEntry& entry : ScanPresetFolder(kDescriptor, folder.Path()))
    listed.push_back(entry.name);
  EXPECT_EQ(listed, (std::vector<std::string>{"AUX.mix", "LPT1 .show", "con.old", "nul"}));
}

TEST(PresetFile, FailedWriteNamesThePathAndKeepsTheOldFile)
{
  TempFolder folder;
  // The preset folder cannot be created: a regular file stands in its place.
  const auto blocker = folder.Write("NotAFolder", "x");
  std::string error;
  EXPECT_FALSE(WritePresetFile(kDescriptor, blocker, "Mix", kState, error));
  EXPECT_EQ(error, "could not write " + kestrovanmixer::services::PathToUtf8(blocker / "Mix.qvpreset"));
  EXPECT_EQ(FileBytes(blocker), "x");
}

TEST(PresetFolderScan, SortsByNameBytesAndSkipsWhatDoesNotRead)
{
  TempFolder folder;
  folder.Write("1.qvpreset", PresetText("b"));
  folder.Write("2.qvpreset", PresetText("B"));
  folder.Write("3.qvpreset", PresetText("a"));
  folder.Write("4.qvpreset", PresetText("\xC3\xA4"));
  folder.Write("damaged.qvpreset", "Kestrovan-mixer preset 1\nname=damaged\nstate=QQ\n");
  folder.Write("other.qvpreset", "something else\n");
  folder.Write("x.qvpreset.partial", PresetText("partial"));
  folder.Write("x.QVPRESET", PresetText("upper"));
  std::filesystem::create_directory(folder.Path() / "folder.qvpreset");

  std::vector<std::string> names;
  for (const PresetEntry& entry : ScanPresetFolder(kDescriptor, folder.Path()))
  {
    names.push_back(entry.name);
    EXPECT_EQ(entry.state, kState);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b", "\xC3\xA4"}));
}

TEST(PresetFolderScan, EqualNamesComeInPathOrder)
{
  // Enough entries for the sort to leave ties in any order, written in a scrambled order.
  TempFolder folder;
  std::vector<std::string> fileNames;
  for (int i = 0; i < 40; ++i)
    fileNames.push_back("same-" + std::to_string(10 + i) + ".qvpreset");
  std::vector<std::string> scrambled = fileNames;
  std::shuffle(scrambled.begin(), scrambled.end(), std::mt19937(3));
  for (const std::string& fileName : scrambled)
    folder.Write(fileName, PresetText("same"));

  std::vector<std::string> seen;
  for (const PresetEntry& entry : ScanPresetFolder(kDescriptor, folder.Path()))
    seen.push_back(kestrovanmixer::services::PathToUtf8(entry.path.filename()));
  EXPECT_EQ(seen, fileNames);
}

TEST(PresetFolderScan, MissingFolderGivesAnEmptyList)
{
  TempFolder folder;
  EXPECT_TRUE(ScanPresetFolder(kDescriptor, folder.Path() / "missing").empty());
}

} // namespace
