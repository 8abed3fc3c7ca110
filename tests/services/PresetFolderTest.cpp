#include "services/PresetFolder.h"

#include "services/FileUtil.h"
#include "tests/services/PresetTestData.h"
#include "tests/services/support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

using kestrovanmixer::services::PresetFilePath;
using kestrovanmixer::services::PresetSavePath;
using kestrovanmixer::services::UserPresetFolder;
using presettest::kDescriptor;
using presettest::PresetText;
using testsupport::TempFolder;

std::string FileNameFor(std::string_view name)
{
  const std::u8string fileName = PresetFilePath("folder", name, ".qvpreset", "Preset").filename().u8string();
  return std::string(fileName.begin(), fileName.end());
}

TEST(PresetFileName, KeepsNamesPortable)
{
  const std::string letters100(100, 'x');
  const std::string letters79(79, 'x');
  const std::string letters78(78, 'x');
  struct Case
  {
    std::string name;
    std::string fileName;
  };
  const Case cases[] = {
      {"Evening news", "Evening news.qvpreset"},
      {"", "Preset.qvpreset"},
      {"   ", "Preset.qvpreset"},
      {"...", "Preset.qvpreset"},
      {". .", "Preset.qvpreset"},
      {"  .Mix. ", "Mix.qvpreset"},
      {"a/b:c", "a-b-c.qvpreset"},
      {"\\*?\"<>|", "-------.qvpreset"},
      {"tab\there\nline\rx\x1F", "tab-here-line-x-.qvpreset"},
      {"del\x7F", "del\x7F.qvpreset"},
      {"\xC3\x9Cn\xC3\xAF"
       "c\xC3\xB6"
       "d\xC3\xA9",
       "\xC3\x9Cn\xC3\xAF"
       "c\xC3\xB6"
       "d\xC3\xA9.qvpreset"},
      {letters100, std::string(80, 'x') + ".qvpreset"},
      {letters79 + "\xC3\xA9", letters79 + ".qvpreset"},         // the straddling character goes whole
      {letters78 + "\xC3\xA9", letters78 + "\xC3\xA9.qvpreset"}, // exactly 80 bytes stay
      {"\xF0\x9F\x8E\xA4" + std::string(80, 'x'),
       std::string(76, 'x').insert(0, "\xF0\x9F\x8E\xA4") + ".qvpreset"},
      {std::string(90, '\x80'), "Preset.qvpreset"}, // no character start at all: nothing is kept
      // Appended, not "\xC3" + std::string(...): MinGW GCC 12 at -O3 warns falsely of an overlapping
      // copy there (-Werror=restrict).
      {std::string("\xC3").append(90, '\x80'), "Preset.qvpreset"},
      {std::string(78, 'x') + " ." + "yy", std::string(78, 'x') + ".qvpreset"}, // trimmed after the cut
      // A device name before the first dot, in any case and with trailing spaces, gets a "-" after it.
      {"CON", "CON-.qvpreset"},
      {"con", "con-.qvpreset"},
      {"Con.txt", "Con-.txt.qvpreset"},
      {"AUX.mix", "AUX-.mix.qvpreset"},
      {"con.old.x", "con-.old.x.qvpreset"},
      {"nul .txt", "nul- .txt.qvpreset"},
      {"lpt1", "lpt1-.qvpreset"},
      {"COM9", "COM9-.qvpreset"},
      {"PRN", "PRN-.qvpreset"},
      {"nul ", "nul-.qvpreset"},
      {"com\xC2\xB9", "com\xC2\xB9-.qvpreset"}, // superscript digits count as digits
      {"LPT\xC2\xB3.a", "LPT\xC2\xB3-.a.qvpreset"},
      {"COM\xC2\xB4", "COM\xC2\xB4.qvpreset"}, // an acute accent is no digit
      {"CONSOLE", "CONSOLE.qvpreset"},
      {"COM0", "COM0.qvpreset"},
      {"COM10", "COM10.qvpreset"},
      {"LPT", "LPT.qvpreset"},
      {"my con", "my con.qvpreset"},
      {"mix.con", "mix.con.qvpreset"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::PrintToString(c.name));
    EXPECT_EQ(FileNameFor(c.name), c.fileName);
  }
}

TEST(UserPresetFolder, LiesUnderTheProductFolderOfAKnownUserDataFolder)
{
  const std::filesystem::path userData =
      std::filesystem::temp_directory_path() / "share"; // absolute everywhere
  EXPECT_EQ(UserPresetFolder(kDescriptor, kestrovanmixer::services::PathToUtf8(userData)),
            userData / "Kestrovan-mixer" / "Presets");
  // An unknown (empty) or relative folder would put presets in the host's working folder.
  EXPECT_EQ(UserPresetFolder(kDescriptor, ""), std::nullopt);
  EXPECT_EQ(UserPresetFolder(kDescriptor, "relative/share"), std::nullopt);
}

class PresetSavePathTest : public testing::Test
{
protected:
  std::string SavePathFor(std::string_view name) const
  {
    const std::optional<std::filesystem::path> path = PresetSavePath(kDescriptor, mFolder.Path(), name);
    if (!path) return "no file";
    EXPECT_EQ(path->parent_path(), mFolder.Path());
    const std::u8string fileName = path->filename().u8string();
    return std::string(fileName.begin(), fileName.end());
  }

  TempFolder mFolder;
};

TEST_F(PresetSavePathTest, ReusesTheFileOfTheSameNameAndNumbersAroundOthers)
{
  EXPECT_EQ(SavePathFor("Mix"), "Mix.qvpreset");
  mFolder.Write("Mix.qvpreset", PresetText("Mix"));
  EXPECT_EQ(SavePathFor("Mix"), "Mix.qvpreset");

  mFolder.Write("Mix.qvpreset", PresetText("mix")); // names compare byte for byte
  EXPECT_EQ(SavePathFor("Mix"), "Mix-1.qvpreset");
  mFolder.Write("Mix-1.qvpreset", PresetText("Mix"));
  EXPECT_EQ(SavePathFor("Mix"), "Mix-1.qvpreset");
  EXPECT_EQ(SavePathFor(" Mix"), "Mix-2.qvpreset"); // no trimming in the comparison

  mFolder.Write("a-b.qvpreset", PresetText("a-b"));
  EXPECT_EQ(SavePathFor("a/b"), "a-b-1.qvpreset");
  EXPECT_EQ(SavePathFor("a-b"), "a-b.qvpreset");

  // A file without a name line carries its stem as the name.
  mFolder.Write("Talk.qvpreset", "Kestrovan-mixer preset 1\nstate=MVNWUQE=\n");
  EXPECT_EQ(SavePathFor("Talk"), "Talk.qvpreset");
}

TEST_F(PresetSavePathTest, DamagedFilesAndFoldersCountAsTaken)
{
  std::filesystem::create_directory(mFolder.Path() / "Mix.qvpreset");
  mFolder.Write("Mix-1.qvpreset", "Kestrovan-mixer preset 1\nname=Mix\nstate=MVNWUQE\n");
  mFolder.Write("Mix-2.qvpreset", "");
  EXPECT_EQ(SavePathFor("Mix"), "Mix-3.qvpreset");
  EXPECT_EQ(SavePathFor(""), "Preset.qvpreset");
}

TEST(PresetSavePath, TriesAThousandCandidatesInOrderThenGivesUp)
{
  // A folder of the test's own making behind the search: only the candidate named may be written.
  const std::filesystem::path folder = "presets";
  std::vector<std::string> asked;
  const auto searchWithOnlyWritable = [&](const std::string& writable)
  {
    asked.clear();
    const std::optional<std::filesystem::path> found =
        PresetSavePath(kDescriptor, folder, "Mix",
                       [&](const std::filesystem::path& candidate)
                       {
                         EXPECT_EQ(candidate.parent_path(), folder);
                         asked.push_back(kestrovanmixer::services::PathToUtf8(candidate.filename()));
                         return asked.back() == writable;
                       });
    return found ? kestrovanmixer::services::PathToUtf8(found->filename()) : "no file";
  };
  std::vector<std::string> all = {"Mix.qvpreset"};
  for (int n = 1; n <= 999; ++n)
    all.push_back("Mix-" + std::to_string(n) + ".qvpreset");

  EXPECT_EQ(searchWithOnlyWritable("Mix-999.qvpreset"), "Mix-999.qvpreset");
  EXPECT_EQ(asked, all);
  // None is free: no file at all, rather than one that holds another preset.
  EXPECT_EQ(searchWithOnlyWritable("Mix-1000.qvpreset"), "no file");
  EXPECT_EQ(asked, all);
  EXPECT_EQ(kestrovanmixer::services::NoFreePresetFileText(kDescriptor, "Mix"),
            "every file name from Mix.qvpreset to Mix-999.qvpreset is already taken");
  EXPECT_EQ(kestrovanmixer::services::NoFreePresetFileText(kDescriptor, " a/b."),
            "every file name from a-b.qvpreset to a-b-999.qvpreset is already taken");
  EXPECT_EQ(searchWithOnlyWritable("Mix-2.qvpreset"), "Mix-2.qvpreset");
  EXPECT_EQ(asked.size(), 3u);
}

} // namespace
