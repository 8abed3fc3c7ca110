/*
 * Tests reading, parsing, writing and listing preset files through a descriptor that fixes the
 * extension and the header line. ParsePresetText turns text into a PresetEntry. ReadPresetFile
 * adds the checks on size and file type, and supplies the path and the stem as a fallback name.
 * WritePresetFile cleans the name and writes the exact format, and ScanPresetFolder lists what
 * reads, sorted. One test runs two saver processes against one file while this process reads it in
 * a loop.
 */
#include "services/PresetFile.h"

#include "services/Base64.h"
#include "services/FileUtil.h"

#include "tests/services/PresetTestData.h"
#include "tests/services/support/ChildProcess.h"
#include "tests/services/support/SaveRace.h"
#include "tests/services/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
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

// The state every test preset carries; the trailing comment gives the base64 spelling that the
// state= lines below hold.
const std::vector<std::uint8_t> kState{0x31, 0x53, 0x56, 0x51, 0x01}; // "MVNWUQE="

// The two refusal messages of ParsePresetText, each ending in the file name passed as its last
// argument.
const std::string kNotAPreset = "not a Kestrovan-mixer preset: Mix.qvpreset";
const std::string kNoState = "the preset has no readable state: Mix.qvpreset";

TEST(PresetText, ReadsNameAndStateLeniently)
{
  struct Case
  {
    std::string text;
    std::string name;
  };
  // Lines may end in LF or CR LF, come in any order and repeat. A later name line replaces an
  // earlier one and empty lines are skipped. Lines whose key is not exactly the lowercase name or
  // state, or that have no "=", are ignored, which is why the sixth case ends with no name.
  const Case cases[] = {
      {"Kestrovan-mixer preset 1\nname=Morning\nstate=MVNWUQE=\n", "Morning"},
      {"Kestrovan-mixer preset 1\r\nname=Morning\r\nstate=MVNWUQE=\r\n", "Morning"},
      {"Kestrovan-mixer preset 1\nstate=MVNWUQE=\nname=Morning", "Morning"}, // any order, no final LF
      {"Kestrovan-mixer preset 1\n\nname=First\n\r\nname=Morning\nstate=MVNWUQE=\n", "Morning"},
      {"Kestrovan-mixer preset 1\nname=a=b \nstate=MVNWUQE=\n", "a=b"}, // the name cleaned
      {"Kestrovan-mixer preset 1\nName=x\nfoo\n=x\nname =y\nSTATE=QQ==\nstate=MVNWUQE=\n", ""},
      {"Kestrovan-mixer preset 1\nname=\nstate=MVNWUQE=\n", ""},
      {"Kestrovan-mixer preset 1\nstate=!!!!\nstate=MVNWUQE=\n", ""}, // the last state line decides
      {"Kestrovan-mixer preset 1\nname=Caf\xE9 \xFF\nstate=MVNWUQE=\n",
       "Caf\xE9 \xFF"}, // bytes kept as they are
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::PrintToString(c.text));
    // The entry starts with stale values, so the checks show that the parse overwrites name and
    // state and leaves the path empty; only ReadPresetFile sets the path.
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
    // Refers to one of the two message constants, which outlive the array.
    const std::string& error;
  };
  // The header must be the exact first line, with case and trailing space both counting, and no
  // byte-order mark or blank line before it. Once it matches, any flaw in the state gives the
  // second message: no state line, an empty one, an inner or trailing space, missing padding,
  // non-base64 bytes, or a bad last state line after a good one.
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
  // An empty name line makes ReadPresetFile fall back to the file's stem, spaces included.
  const auto named = folder.Write("Evening.qvpreset", PresetText("Evening news"));
  const auto unnamed = folder.Write("Morning talk.qvpreset", PresetText(""));

  PresetEntry entry;
  std::string error;
  ASSERT_TRUE(ReadPresetFile(kDescriptor, named, entry, error)) << error;
  EXPECT_EQ(entry.name, "Evening news");
  EXPECT_EQ(entry.state, kState);
  EXPECT_EQ(entry.path, named);

  // The same entry is reused: the second read replaces both name and path.
  ASSERT_TRUE(ReadPresetFile(kDescriptor, unnamed, entry, error)) << error;
  EXPECT_EQ(entry.name, "Morning talk");
  EXPECT_EQ(entry.path, unnamed);
}

TEST(PresetFile, RefusesAnythingButASmallRegularFile)
{
  TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "Folder.qvpreset");
  std::string big = PresetText("Big");
  // One byte over kMaxPresetFileBytes; padding with LF only adds empty lines, so the size alone
  // refuses it.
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
    // Every refusal here, the missing file included, gives the not-a-preset message with the file
    // name, never the no-state one.
    EXPECT_FALSE(ReadPresetFile(kDescriptor, folder.Path() / name, entry, error));
    EXPECT_EQ(error, "not a Kestrovan-mixer preset: " + name);
  }
}

TEST(PresetText, TheRefusalTakesTheArticleOfTheProductsName)
{
  // A product name that starts with a vowel makes the message use "an" instead of "a".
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
  // Exactly kMaxPresetFileBytes is still accepted, so the limit is inclusive; on POSIX a symbolic
  // link to the file reads the same.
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
    // Each cut is refused, with some message; which of the two it gets is not pinned down.
    EXPECT_FALSE(ReadPresetFile(kDescriptor, path, entry, error));
    EXPECT_FALSE(error.empty());
  }
}

} // namespace

namespace
{

using kestrovanmixer::services::ScanPresetFolder;
using kestrovanmixer::services::WritePresetFile;

// Reads a file's raw bytes with no newline translation, so the format checks see exactly what was
// written.
std::string FileBytes(const std::filesystem::path& path)
{
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(PresetFile, WritesTheExactFormatAndReadsItBack)
{
  TempFolder folder;
  // WritePresetFile has to create both missing folder levels itself.
  const std::filesystem::path presets = folder.Path() / "Kestrovan-mixer" / "Presets"; // not there yet
  // 300 bytes of i*7 cut to a byte; the written text must then be exactly the header, name and
  // state lines, each ending in a lone LF.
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
  // Only the one file remains, so the save leaves no side file behind either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(presets), {}), 1);
}

TEST(PresetName, ControlCharactersBecomeSpacesAndBlankEndsGo)
{
  struct Case
  {
    std::string name, clean;
  };
  // Each control byte, NUL and DEL included, becomes one space and runs are not collapsed, so the
  // CR LF inside the name gives two spaces. Blanks are then trimmed from both ends, and bytes from
  // 0x80 up are never changed.
  const Case cases[] = {
      {"Interview\r", "Interview"},
      {"Interview\r\r\n", "Interview"},
      {"  Desk\t", "Desk"},
      {"\tDesk\tmics\t", "Desk mics"},
      {"two\nlines\r\nhere", "two lines  here"},
      {std::string("a\0b\x01"
                   "c\x1B"
                   "d\x1F"
                   "e\x7F"
                   "f",
                   11),
       "a b c d e f"},
      {"Caf\xC3\xA9 \xE2\x82\xAC \xC2\x85", "Caf\xC3\xA9 \xE2\x82\xAC \xC2\x85"}, // UTF-8 passes whole
      {"a/b:c. ", "a/b:c."}, // file names are not its business
      {" \t\r\n ", ""},
      {"", ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::PrintToString(c.name));
    EXPECT_EQ(kestrovanmixer::services::CleanPresetName(c.name), c.clean);

    // A name line that holds the name as it came (with CR LF after it: "Interview\r" gives CR CR LF)
    // reads as the clean name; a line feed would end the line.
    PresetEntry entry;
    std::string error;
    // A name holding LF cannot sit on one line of the text, so only the writer checks it.
    if (c.name.find('\n') == std::string::npos)
    {
      const std::string text = "Kestrovan-mixer preset 1\r\nname=" + c.name + "\r\nstate=MVNWUQE=\r\n";
      ASSERT_TRUE(ParsePresetText(kDescriptor, text, entry, error, "Mix.qvpreset")) << error;
      EXPECT_EQ(entry.name, c.clean);
    }
    if (c.clean.empty()) continue; // the file's stem stands in for the name

    // The writer stores the clean name, and a save under it finds that file again.
    TempFolder folder;
    // The writer is given the raw name; the listing shows it stored the cleaned one, and saving
    // under the listed name must reuse that file instead of adding a second.
    ASSERT_TRUE(WritePresetFile(kDescriptor, folder.Path(), c.name, kState, error)) << error;
    const std::vector<PresetEntry> listed = ScanPresetFolder(kDescriptor, folder.Path());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, c.clean);
    EXPECT_EQ(FileBytes(listed[0].path), "Kestrovan-mixer preset 1\nname=" + c.clean + "\nstate=MVNWUQE=\n");
    ASSERT_TRUE(WritePresetFile(kDescriptor, folder.Path(), listed[0].name, kState, error)) << error;
    EXPECT_EQ(ScanPresetFolder(kDescriptor, folder.Path()).size(), 1u);
  }
}

TEST(PresetFile, NamesOfDevicesAreSavedAsFilesAndListed)
{
  // Windows takes any file name whose part before the first dot is a device name for the device:
  // these must still land in files of their own.
  TempFolder folder;
  // The device words come in either case, bare, or with a space before the dot. The listing is
  // sorted by bytes, so upper-case names come first.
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
  // The folder passed is a file, so creating the preset fails; the error names the path the preset
  // would have had inside it, and the blocking file keeps its byte.
  EXPECT_FALSE(WritePresetFile(kDescriptor, blocker, "Mix", kState, error));
  EXPECT_EQ(error, "could not write " + kestrovanmixer::services::PathToUtf8(blocker / "Mix.qvpreset"));
  EXPECT_EQ(FileBytes(blocker), "x");
}

TEST(PresetFile, TwoProcessesSavingOnePresetShowAReaderOnlyWholePresets)
{
  // Two hosts (two projects open, or plug-ins run in processes of their own) save the same preset
  // while a third process reads it: every read meets one whole preset of one saver, and no save
  // reports a failure.
#ifdef _WIN32
  constexpr int kSaves = 100; // each save waits for the disk twice, several times longer under Wine
#else
  constexpr int kSaves = 400;
#endif
  TempFolder folder;
  const std::filesystem::path preset = folder.Path() / "Race.qvpreset";
  // Its path goes to both savers, and the file is created only after both have started.
  const std::filesystem::path start = folder.Path() / "start";
  std::string error;
  // A whole preset from writer A exists before the savers run, so a read never meets a missing
  // file unless a save removes it.
  ASSERT_TRUE(WritePresetFile(kDescriptor, folder.Path(), "Race", saverace::State('A', 0), error)) << error;
  const auto saver = [&](const char* writer)
  {
    return std::make_unique<testsupport::ChildProcess>(
        saverace::kSaverProgram, std::vector<std::string>{folder.Path().string(), "Race", writer,
                                                          std::to_string(kSaves), start.string()});
  };
  const auto a = saver("A");
  const auto b = saver("B");
  ASSERT_TRUE(a->Started() && b->Started());
  folder.Write("start", "");

  int reads = 0, broken = 0;
  std::map<char, int> readsOf;
  const auto readOnce = [&]
  {
    PresetEntry entry;
    std::string readError;
    // A read counts as whole only when the file parses, still has the name Race, and
    // WholeStateWriter finds a state from one writer alone; anything else counts as broken.
    const std::optional<char> writer =
        ReadPresetFile(kDescriptor, preset, entry, readError) && entry.name == "Race"
            ? saverace::WholeStateWriter(entry.state)
            : std::nullopt;
    ++reads;
    if (writer)
      ++readsOf[*writer];
    else
      ++broken;
  };
  while (!a->HasEnded() || !b->HasEnded())
  {
    readOnce(); // as often as a host might, leaving the savers' file system calls room
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  readOnce(); // what the last save left
  EXPECT_EQ(a->Wait(), 0) << "saves of A that reported a failure";
  EXPECT_EQ(b->Wait(), 0) << "saves of B that reported a failure";
  EXPECT_EQ(broken, 0) << "reads of " << reads << " that met no whole preset";
  // Nothing but the preset and the start file is left: no side file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);
  // Recorded for the test report only; how the reads split between A and B depends on timing and
  // is not checked.
  RecordProperty("reads", reads);
  RecordProperty("readsOfA", readsOf['A']);
  RecordProperty("readsOfB", readsOf['B']);
}

TEST(PresetFolderScan, SortsByNameBytesAndSkipsWhatDoesNotRead)
{
  TempFolder folder;
  // File names and preset names are ordered differently, and the expected order shows the sort is
  // by name bytes: "B", then "a", then "b", then the multibyte name.
  folder.Write("1.qvpreset", PresetText("b"));
  folder.Write("2.qvpreset", PresetText("B"));
  folder.Write("3.qvpreset", PresetText("a"));
  folder.Write("4.qvpreset", PresetText("\xC3\xA4"));
  // These entries are all skipped: a state without padding, a wrong header, a name with more after
  // the extension, the extension in capitals, and a folder.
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
  // The numbers 10 to 49 all have two digits, so byte order equals numeric order and fileNames is
  // already the expected path order.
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
  // A missing folder is not an error: the scan simply gives no entries.
  EXPECT_TRUE(ScanPresetFolder(kDescriptor, folder.Path() / "missing").empty());
}

} // namespace
