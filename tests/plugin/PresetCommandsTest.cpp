/*
 * Tests drive the plug-in's preset commands (save, list, load, delete and factory apply) against a
 * user data folder of the test's own. A scripted editor records every message and holds every
 * yes/no question until the test answers it, and a recording host logs the begin, perform and end
 * edit calls. Helpers write preset files by hand as text, with a header, a name line and a base64
 * state line, so tests can load files the plug-in never saved, including damaged ones. Observe
 * captures everything a load may change, so a failed load can be checked against the state before
 * it with one comparison. Modified-preset checks rely on OnTimer: the first tick after a save or
 * load takes the snapshot, and later ticks compare against it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "plugin/PresetCommands.h"
#include "services/Base64.h"
#include "services/FileUtil.h"
#include "tests/plugin/PluginFixture.h"
#include "tests/support/Environment.h"
#include "tests/support/UserDataFolder.h"

namespace
{

namespace fs = std::filesystem;
using iplug::IByteChunk;
using kestrovanmixer::services::PresetEntry;
using Steinberg::tresult;
using Steinberg::Vst::ParamID;

// Stands in for the open editor: keeps every message and question; the questions stay open until the
// test answers them, as a user does some time after they were asked.
class ScriptedEditor final : public PresetMessages
{
public:
  // Caption and text of one message or question; the defaulted equality lets whole recorded lists
  // be compared with expected ones.
  struct Box
  {
    std::string caption, text;
    bool operator==(const Box&) const = default;
  };
  // Plain messages and questions are recorded apart, each in the order it arrived.
  std::vector<Box> messages;
  std::vector<Box> questions;

  void ShowMessage(const std::string& caption, const std::string& text) override
  {
    messages.push_back({caption, text});
  }
  // The Yes callback is stored, not run, so the plug-in's code after asking finishes before any
  // answer comes.
  void AskYesNo(const std::string& caption, const std::string& text, std::function<void()> onYes) override
  {
    questions.push_back({caption, text});
    openQuestions.push_back(std::move(onYes));
  }
  // Answers the oldest open question.
  void Answer(bool yes)
  {
    // ASSERT_FALSE in a void function returns early on failure, so answering with no open question
    // fails the test instead of popping an empty deque.
    ASSERT_FALSE(openQuestions.empty());
    // The callback is moved out and popped before it runs, so a callback that asks a new question
    // appends to the deque without disturbing this one.
    const std::function<void()> onYes = std::move(openQuestions.front());
    openQuestions.pop_front();
    // On No the callback is dropped and nothing of the deferred action runs.
    if (yes) onYes();
  }

private:
  // Kept in order of asking, so Answer always takes the oldest first.
  std::deque<std::function<void()>> openQuestions;
};

// The host's side of parameter edits.
class RecordingHost final : public Steinberg::Vst::IComponentHandler
{
public:
  // Parameter IDs in call order for each of the three edit calls; tests compare whole lists, so
  // order matters as much as content.
  std::vector<ParamID> begun, performed, ended;
  // When set, performEdit throws, so a load whose host fails part-way can be tested.
  bool refuseEdits = false;

  // Offers no further interface and clears the out-pointer.
  tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
  {
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  // Fixed reference counts: the host object lives in the fixture, and counting never frees it.
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API beginEdit(ParamID id) override
  {
    begun.push_back(id);
    return Steinberg::kResultOk;
  }
  tresult PLUGIN_API performEdit(ParamID id, Steinberg::Vst::ParamValue) override
  {
    // Throws before recording, so a refused edit never appears in performed.
    if (refuseEdits) throw std::runtime_error("host refused");
    performed.push_back(id);
    return Steinberg::kResultOk;
  }
  tresult PLUGIN_API endEdit(ParamID id) override
  {
    ended.push_back(id);
    return Steinberg::kResultOk;
  }
  tresult PLUGIN_API restartComponent(Steinberg::int32) override { return Steinberg::kResultOk; }
};

// Everything a preset load may change, compared whole.
struct Observed
{
  // Parameter values by index, 0 to kNumParams - 1.
  std::vector<double> values;
  int accent;
  bool accentChanged;
  int chunkWidth, chunkHeight, editorWidth, editorHeight;
  std::string name;
  // Current-preset flags: factory origin, modified, the carried modified flag and a pending
  // snapshot request.
  bool factory, modified, carried, snapshotRequested;
  std::vector<double> snapshot;
  uint64_t settingsRevision;
  // The defaulted equality compares every field, vectors included, so one EXPECT_EQ detects any
  // change a load made.
  bool operator==(const Observed&) const = default;
};

// Reads private state through the probe's Inside; the atomics are loaded once each, giving a
// single snapshot for comparison.
Observed Observe(const KestrovanMixer& plug)
{
  Observed o{};
  for (int i = 0; i < kNumParams; ++i)
    o.values.push_back(plug.GetParam(i)->Value());
  o.accent = Inside(plug).mAccentIndex.load();
  o.accentChanged = Inside(plug).mAccentChanged.load();
  o.chunkWidth = Inside(plug).mChunkEditorWidth;
  o.chunkHeight = Inside(plug).mChunkEditorHeight;
  o.editorWidth = plug.mEditorWidth;
  o.editorHeight = plug.mEditorHeight;
  o.name = plug.CurrentPresetName();
  o.factory = plug.IsCurrentPresetFactory();
  o.modified = Inside(plug).mPresetModified;
  o.carried = Inside(plug).mPresetModifiedCarried;
  o.snapshotRequested = Inside(plug).mTakePresetSnapshot.load();
  o.snapshot = Inside(plug).mPresetSnapshot;
  o.settingsRevision = Inside(plug).mSettingsRevision.load();
  return o;
}

// Values must hold at least kNumParams entries; index i goes to parameter i.
void SetValues(KestrovanMixer& plug, const std::vector<double>& values)
{
  for (int i = 0; i < kNumParams; ++i)
    plug.GetParam(i)->Set(values[static_cast<size_t>(i)]);
}

std::vector<double> Values(const KestrovanMixer& plug)
{
  return Observe(plug).values;
}

// The plug-in's state bytes as a host would receive them; a failed serialize is reported, but
// whatever the chunk holds is still returned.
std::vector<uint8_t> StateOf(const KestrovanMixer& plug)
{
  IByteChunk chunk;
  EXPECT_TRUE(plug.SerializeState(chunk));
  return {chunk.GetData(), chunk.GetData() + chunk.Size()};
}

// A preset file's text built by hand: header line, name line and base64 state line, each ending in
// LF.
std::string PresetText(const std::string& name, const std::vector<uint8_t>& state)
{
  return "Kestrovan-mixer preset 1\nname=" + name +
         "\nstate=" + kestrovanmixer::services::EncodeBase64(state) + "\n";
}

// Every parameter away from its default; the kept ones too, so that a load that wrote them shows.
const std::vector<double> kPresetValues = {1, 20, 3, -3, 1, 6, -30, 4.5, -40.5, -6, 1};
// Differs from kPresetValues at every index, so each loaded value shows whether it came from the
// preset or stayed as it was.
const std::vector<double> kOtherValues = {0, 5, 1, 2, 0, 3, -25, -3, -60, 2, 0};

class Presets : public ::testing::Test
{
protected:
  // Routes the plug-in's messages and questions to the scripted editor, as an open editor would.
  Presets() { Inside(*plug).mPresetMessages = &editor; }
  // Releases the plug-in in the destructor body, while the editor it points at, the host and the
  // data folder still exist.
  ~Presets() override { plug.reset(); }

  fs::path Folder() const { return mDataFolder / "Kestrovan-mixer" / "Presets"; }

  // Creates the preset folder first. Binary mode writes CR and LF bytes exactly as given, on every
  // platform.
  fs::path WriteFile(const std::string& fileName, const std::string& contents) const
  {
    fs::create_directories(Folder());
    const fs::path path = Folder() / fileName;
    std::ofstream(path, std::ios::binary)
        .write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return path;
  }

  // A preset saved by an instance of its own, holding kPresetValues, accent 2 and a 1.5x editor.
  void SavePresetFromAnotherInstance(const std::string& name) const
  {
    // A separate instance, so nothing of the fixture's plug-in leaks into the saved state.
    auto writer = MakePlug();
    SetValues(*writer, kPresetValues);
    Inside(*writer).mAccentIndex = 2;
    // 813 by 642 is the 542 by 428 logical size times 1.5.
    writer->mEditorWidth = 813;
    writer->mEditorHeight = 642;
    SavePresetAs(*writer, name);
  }

  // Saves the plug-in's state as the current preset, then edits a compared parameter: the preset
  // is modified.
  void SaveAndEdit(const std::string& name, int paramIdx, double value) const
  {
    SavePresetAs(*plug, name);
    // Without this tick the edit below would be taken into the snapshot and never count as a
    // change.
    plug->OnTimer(); // the snapshot
    plug->GetParam(paramIdx)->Set(value);
    plug->OnTimer();
    EXPECT_TRUE(plug->IsPresetModified());
  }

  // The Weight that a preset file holds, as a fresh instance loads it.
  static double WeightSavedIn(const std::string& name)
  {
    // A fresh instance reads the file, so the fixture's plug-in and its current preset stay
    // untouched.
    auto reader = MakePlug();
    LoadUserPresetByName(*reader, name);
    return reader->GetParam(kParamWeight)->Value();
  }

  testsupport::UserDataFolder mUserData;
  // Valid only because mUserData is declared, and so constructed, before this reference.
  const fs::path& mDataFolder = mUserData.Path();
  ScriptedEditor editor;
  RecordingHost host;
  // Declared last, so the plug-in is created after the folder, editor and host it uses.
  PlugPtr plug = MakePlug();
};

TEST_F(Presets, SaveListAndLoadRoundTrip)
{
  SetValues(*plug, kPresetValues);
  Inside(*plug).mAccentIndex = 2;
  SavePresetAs(*plug, "Desk mics");
  EXPECT_TRUE(fs::is_regular_file(Folder() / "Desk mics.qvpreset"));
  EXPECT_EQ(plug->CurrentPresetName(), "Desk mics");
  EXPECT_FALSE(plug->IsCurrentPresetFactory());
  EXPECT_EQ(ListUserPresetNames(*plug), std::vector<std::string>{"Desk mics"});

  SetValues(*plug, kOtherValues);
  Inside(*plug).mAccentIndex = 0;
  LoadUserPresetByName(*plug, "Desk mics");
  // A load does not write parameters that IsKeptByPresets marks, so those keep kOtherValues.
  std::vector<double> expected = kPresetValues;
  for (int i = 0; i < kNumParams; ++i)
    if (KestrovanMixer::IsKeptByPresets(i))
      expected[static_cast<size_t>(i)] = kOtherValues[static_cast<size_t>(i)];
  EXPECT_EQ(Values(*plug), expected);
  EXPECT_EQ(Inside(*plug).mAccentIndex.load(), 2);
  EXPECT_EQ(plug->CurrentPresetName(), "Desk mics");
  // The tick after a load compares against the loaded values, so the preset reads as unmodified.
  plug->OnTimer();
  EXPECT_FALSE(plug->IsPresetModified());
  EXPECT_TRUE(editor.messages.empty());
  EXPECT_TRUE(editor.questions.empty());
}

TEST_F(Presets, AUserPresetBringsItsWindowSizeToTheOpenEditor)
{
  GiveBareEditor(*plug);
  {
    const BareEditor* open = OpenBareEditor(*plug);
    ASSERT_NE(open, nullptr);
    // The open bare editor takes the new draw scale, and the save stores the resulting window
    // size.
    plug->SetEditorScale(1.5f);
    EXPECT_FLOAT_EQ(open->GetDrawScale(), 1.5f);
    SavePresetAs(*plug, "Big");
    plug->SetEditorScale(1.f);
    EXPECT_FLOAT_EQ(open->GetDrawScale(), 1.f);
    // The load resizes the open editor back to the saved 1.5 scale.
    LoadUserPresetByName(*plug, "Big");
    EXPECT_FLOAT_EQ(open->GetDrawScale(), 1.5f);
    plug->CloseWindow();
  }
  // With the editor closed nothing is resized; the state reader keeps the size for the next opening.
  plug->mEditorWidth = 542;
  // With the stored size reset to 542 by 428, the load brings back 813, the saved 1.5x width.
  plug->mEditorHeight = 428;
  LoadUserPresetByName(*plug, "Big");
  EXPECT_EQ(plug->mEditorWidth, 813);
}

TEST_F(Presets, APresetSavedByOneInstanceLoadsInAnother)
{
  SavePresetFromAnotherInstance("Panel");
  SetValues(*plug, kOtherValues);
  LoadUserPresetByName(*plug, "Panel");
  for (int i = 0; i < kNumParams; ++i)
  {
    SCOPED_TRACE(plug->GetParam(i)->GetName());
    // Kept parameters must hold the loading instance's own values; all others, the preset's.
    const std::vector<double>& source = KestrovanMixer::IsKeptByPresets(i) ? kOtherValues : kPresetValues;
    EXPECT_EQ(plug->GetParam(i)->Value(), source[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(Inside(*plug).mAccentIndex.load(), 2);
  // The editor width from the writer's state reaches the chunk field even though the preset came
  // from another instance.
  EXPECT_EQ(Inside(*plug).mChunkEditorWidth, 813);
  EXPECT_EQ(plug->CurrentPresetName(), "Panel");
  EXPECT_TRUE(editor.messages.empty());
}

TEST_F(Presets, ALoadTellsTheHostOfWhatItSetAndNeverWritesTheKeptParameters)
{
  SavePresetFromAnotherInstance("Panel");
  SetValues(*plug, kOtherValues);
  plug->setComponentHandler(&host);
  // Range stands well away from the group's value: a write of it outside the apply would count as a
  // local change of the group's settings.
  const uint64_t revision = Inside(*plug).mSettingsRevision.load();

  std::atomic<bool> done{false};
  std::atomic<bool> keptMoved{false};
  // Spins reading the kept parameters' raw values as an audio thread would; any reading that
  // differs, even briefly, means a load wrote a kept parameter.
  std::thread audio(
      [&]
      {
        while (!done.load(std::memory_order_acquire))
          for (int i : {kParamBypass, kParamRange, kParamRide, kParamTarget})
            if (plug->GetParam(i)->mValue.load(std::memory_order_relaxed) !=
                kOtherValues[static_cast<size_t>(i)])
              keptMoved = true;
      });
  // Many loads give a passing write the chance to show; ThreadSanitizer needs few to see a race, and
  // its bookkeeping of the reader's spinning makes each load a hundred times slower.
#if defined(__SANITIZE_THREAD__)
  const int loads = 50;
#else
  const int loads = 1000;
#endif
  for (int load = 0; load < loads; ++load)
    LoadUserPresetByName(*plug, "Panel");
  // The release store pairs with the reader's acquire load, ending its loop after the last load.
  done.store(true, std::memory_order_release);
  audio.join();
  EXPECT_FALSE(keptMoved.load());
  EXPECT_EQ(Inside(*plug).mSettingsRevision.load(), revision);

  host.begun.clear();
  host.performed.clear();
  host.ended.clear();
  LoadUserPresetByName(*plug, "Panel");
  // Only the seven compared parameters reach the host, in this order, each bracketed by begin and
  // end.
  const std::vector<ParamID> applied = {kParamGroup,      kParamWeight, kParamPriority,      kParamInput,
                                        kParamVoiceFloor, kParamOutput, kParamAutoNoiseFloor};
  EXPECT_EQ(host.begun, applied);
  EXPECT_EQ(host.performed, applied);
  EXPECT_EQ(host.ended, applied);

  // A host that throws while it is told: reported, and the apply flags are down again.
  host.refuseEdits = true;
  // The host's exception surfaces as the load's error message, and the flags checked below must be
  // cleared on that path too.
  LoadUserPresetByName(*plug, "Panel");
  EXPECT_EQ(editor.messages,
            (std::vector<ScriptedEditor::Box>{{"Load preset", "Could not load the preset: host refused"}}));
  EXPECT_FALSE(Inside(*plug).mApplyingPreset.load());
  EXPECT_FALSE(Inside(*plug).mApplyingFactoryPreset.load());
  plug->setComponentHandler(nullptr);
}

TEST_F(Presets, DamagedPresetsChangeNothing)
{
  auto writer = MakePlug();
  SetValues(*writer, kPresetValues);
  Inside(*writer).mAccentIndex = 1;
  writer->mEditorWidth = 813;
  writer->mEditorHeight = 642;
  const std::vector<uint8_t> whole = StateOf(*writer);
  // Keeps only the first size bytes of the whole state.
  const auto cut = [&](size_t size) { return std::vector<uint8_t>(whole.begin(), whole.begin() + size); };
  std::vector<uint8_t> negativeCount = whole;
  // Four 0xFF bytes read as -1 as a signed 32-bit count, in either byte order.
  negativeCount[32] = negativeCount[33] = negativeCount[34] = negativeCount[35] =
      0xFF; // no name: count at 32
  std::vector<uint8_t> noMagic = whole;
  noMagic[0] = 'X';
  // The preset text with a megabyte of padding, putting the file over 1 MiB.
  const std::string oversized = PresetText("Big", whole) + std::string(1024 * 1024, '#') + "\n";
  const std::string utf16("\xFF\xFEK\0e\0s\0t\0r\0o\0v\0a\0n\0", 20); // "Kestrovan" behind a byte-order mark

  const std::string damaged = "Could not load the preset: its state is damaged.";
  struct Case
  {
    const char* what;
    std::string fileName;
    std::string contents; // empty: a folder in the file's place
    std::string message;
  };
  // The first cut ends 71 bytes in, that is 36 + 8 * 4 + 3.
  const Case cases[] = {
      {"cut inside the values", "Cut.qvpreset", PresetText("Cut", cut(36 + 8 * 4 + 3)), damaged},
      {"cut before the value count", "Short.qvpreset", PresetText("Short", cut(30)), damaged},
      {"the magic alone", "Magic.qvpreset", PresetText("Magic", cut(4)), damaged},
      {"a negative value count", "Negative.qvpreset", PresetText("Negative", negativeCount), damaged},
      {"no magic", "Foreign.qvpreset", PresetText("Foreign", noMagic),
       "Could not load the preset: it does not hold a Kestrovan-mixer state."},
      {"over 1 MiB", "Big.qvpreset", oversized,
       "Could not load the preset: not a Kestrovan-mixer preset: Big.qvpreset"},
      {"UTF-16 text", "Wide.qvpreset", utf16,
       "Could not load the preset: not a Kestrovan-mixer preset: Wide.qvpreset"},
      {"no state line", "Empty.qvpreset", "Kestrovan-mixer preset 1\nname=Empty\n",
       "Could not load the preset: the preset has no readable state: Empty.qvpreset"},
      {"a folder", "Folder.qvpreset", "",
       "Could not load the preset: not a Kestrovan-mixer preset: Folder.qvpreset"},
  };
  SetValues(*plug, kOtherValues);
  Inside(*plug).mAccentIndex = 3;
  // The plug-in starts with a current, modified preset and a snapshot, so any damage to that state
  // shows in Observe.
  SaveAndEdit("Before", kParamWeight, 1.5);
  const Observed before = Observe(*plug);

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // An empty contents field creates a folder at the preset's path instead of a file.
    const fs::path path = c.contents.empty() ? Folder() / c.fileName : WriteFile(c.fileName, c.contents);
    if (c.contents.empty()) fs::create_directories(path);
    editor.messages.clear();
    // The entry carries no state bytes, so the plug-in must read the file at the path.
    plug->LoadUserPreset(PresetEntry{"Listed", {}, path});
    EXPECT_EQ(editor.messages, (std::vector<ScriptedEditor::Box>{{"Load preset", c.message}}));
    EXPECT_EQ(Observe(*plug), before);

    // With the editor closed the failure is silent.
    Inside(*plug).mPresetMessages = nullptr;
    // No messages sink: the message count stays at the one from the load above, and the state is
    // still unchanged.
    plug->LoadUserPreset(PresetEntry{"Listed", {}, path});
    Inside(*plug).mPresetMessages = &editor;
    EXPECT_EQ(editor.messages.size(), 1u);
    EXPECT_EQ(Observe(*plug), before);
  }
}

TEST_F(Presets, APresetRemovedAfterTheListWasReadReportsTheReader)
{
  SavePresetAs(*plug, "Desk");
  const std::vector<PresetEntry> presets = plug->ListUserPresets();
  ASSERT_EQ(presets.size(), 1u);
  // The file vanishes between listing and loading; the load reports it, and the current name
  // stays.
  fs::remove(presets[0].path);
  plug->LoadUserPreset(presets[0]);
  EXPECT_EQ(editor.messages,
            (std::vector<ScriptedEditor::Box>{
                {"Load preset", "Could not load the preset: not a Kestrovan-mixer preset: Desk.qvpreset"}}));
  EXPECT_EQ(plug->CurrentPresetName(), "Desk");
}

TEST_F(Presets, ModifiedAfterAnEditOfAComparedParameterOnly)
{
  struct Case
  {
    const char* what;
    int paramIdx;
    double value; // stored as it is, unconstrained
    bool modified;
  };
  // Kept parameters never mark the preset modified; a change within the tolerance does not either.
  const Case cases[] = {
      {"Group", kParamGroup, 1, true},
      {"Weight one step", kParamWeight, 0.1, true},
      {"Priority", kParamPriority, 1, true},
      {"Input one step", kParamInput, -0.1, true},
      {"Voice Floor one step", kParamVoiceFloor, -49.5, true},
      {"Voice Floor within the tolerance", kParamVoiceFloor, -50.00004, false},
      {"Output one step", kParamOutput, 0.1, true},
      {"Auto Noise Floor", kParamAutoNoiseFloor, 1, true},
      {"Bypass", kParamBypass, 1, false},
      {"Range", kParamRange, 20, false},
      {"Ride", kParamRide, 6, false},
      {"Target", kParamTarget, -30, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // A fresh instance per case, so a modified flag from one case cannot carry into the next.
    auto p = MakePlug();
    SavePresetAs(*p, c.what);
    ASSERT_EQ(p->CurrentPresetName(), c.what);
    p->OnTimer(); // the snapshot
    EXPECT_FALSE(p->IsPresetModified());
    const double previous = p->GetParam(c.paramIdx)->Value();
    // Writes the raw value and bypasses Set, so the exact case value is compared.
    p->GetParam(c.paramIdx)->mValue = c.value;
    p->OnTimer();
    EXPECT_EQ(p->IsPresetModified(), c.modified);
    // Undoing the edit leaves a modified preset modified.
    p->GetParam(c.paramIdx)->mValue = previous;
    p->OnTimer();
    EXPECT_EQ(p->IsPresetModified(), c.modified);
  }

  // Without a current preset nothing is ever modified.
  plug->OnTimer();
  plug->GetParam(kParamWeight)->Set(3.0);
  plug->OnTimer();
  EXPECT_FALSE(plug->IsPresetModified());
}

TEST_F(Presets, AModifiedPresetStaysModifiedThroughTheHostsState)
{
  SaveAndEdit("Desk", kParamInput, 3.0);

  IByteChunk chunk;
  // The serialized state carries the current name and the modified flag to the restored instance.
  ASSERT_TRUE(plug->SerializeState(chunk));
  auto restored = MakePlug();
  EXPECT_GT(restored->UnserializeState(chunk, 0), 0);
  EXPECT_EQ(restored->CurrentPresetName(), "Desk");
  EXPECT_TRUE(restored->IsPresetModified());
  // The restored instance's first tick does not clear the modified flag that came with the state.
  restored->OnTimer();
  EXPECT_TRUE(restored->IsPresetModified());
}

TEST_F(Presets, SaveTrimsTheNameAndSkipsAnEmptyOne)
{
  // Leading and trailing spaces and tabs are trimmed from the name and from the file name.
  SavePresetAs(*plug, "  Desk\t");
  EXPECT_EQ(plug->CurrentPresetName(), "Desk");
  const std::vector<PresetEntry> presets = plug->ListUserPresets();
  ASSERT_EQ(presets.size(), 1u);
  EXPECT_EQ(presets[0].name, "Desk");
  EXPECT_EQ(presets[0].path, Folder() / "Desk.qvpreset");

  // A name that trims to nothing saves no file, shows no message and keeps the current preset.
  SavePresetAs(*plug, " \t ");
  EXPECT_EQ(plug->ListUserPresets().size(), 1u);
  EXPECT_EQ(plug->CurrentPresetName(), "Desk");
  EXPECT_TRUE(editor.messages.empty());
}

TEST_F(Presets, ANameWithControlCharactersIsKeptAsItsFileHoldsItAndSavedOverThatFile)
{
  // A name line ending in CR CR LF, and host states holding the name with a CR or a tab.
  SetValues(*plug, kPresetValues);
  // The name line ends in CR CR LF, yet the loaded name must read "Interview".
  const fs::path file =
      WriteFile("Interview.qvpreset", "Kestrovan-mixer preset 1\r\nname=Interview\r\r\nstate=" +
                                          kestrovanmixer::services::EncodeBase64(StateOf(*plug)) + "\r\n");
  // A state of an instance that held the name as it came.
  const auto restoreStateNamed = [&](const std::string& name)
  {
    auto writer = MakePlug();
    // Set directly, bypassing any trimming a save would apply.
    Inside(*writer).mCurrentPresetName = name;
    IByteChunk chunk;
    ASSERT_TRUE(writer->SerializeState(chunk));
    EXPECT_GT(plug->UnserializeState(chunk, 0), 0);
  };
  struct Case
  {
    const char* what;
    std::function<void()> makeCurrent;
  };
  const Case cases[] = {
      {"loaded from the file", [&] { LoadUserPresetByName(*plug, "Interview"); }},
      {"a host state with a CR", [&] { restoreStateNamed("Interview\r"); }},
      {"a host state with a tab and a line feed", [&] { restoreStateNamed("\tInterview\n"); }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    c.makeCurrent();
    EXPECT_EQ(plug->CurrentPresetName(), "Interview");
    // Two saves with different weights prove that the second one overwrites the same file.
    for (double weight : {1.0, 2.0})
    {
      plug->GetParam(kParamWeight)->Set(weight);
      SavePresetAs(*plug, plug->CurrentPresetName()); // the bar's "Save"
      EXPECT_EQ(WeightSavedIn("Interview"), weight);
    }
    EXPECT_EQ(ListUserPresetNames(*plug), std::vector<std::string>{"Interview"});
    // Every save went to the original file; no second file with another name was made.
    EXPECT_EQ(plug->ListUserPresets()[0].path, file);
  }
  EXPECT_TRUE(editor.questions.empty());
  EXPECT_TRUE(editor.messages.empty());
}

TEST_F(Presets, SavingTheCurrentPresetReplacesItsFileWithoutAQuestion)
{
  SaveAndEdit("Desk", kParamWeight, 4.0);
  // Saving under the current preset's own name overwrites at once: no question and no deferred
  // save.
  SavePresetAs(*plug, "Desk");
  EXPECT_TRUE(editor.questions.empty());
  EXPECT_FALSE(Inside(*plug).mDeferredSaveName.has_value());
  plug->OnTimer();
  EXPECT_FALSE(plug->IsPresetModified());

  EXPECT_EQ(WeightSavedIn("Desk"), 4.0);
  EXPECT_EQ(plug->ListUserPresets().size(), 1u);
}

TEST_F(Presets, SavingOverAnotherPresetAsksAtTheNextIdleTick)
{
  // "Mine" is saved last, so it is the current preset.
  for (const char* name : {"Other", "Third", "Mine"})
    SavePresetAs(*plug, name);
  const fs::path otherFile = Folder() / "Other.qvpreset";
  const std::optional<std::string> otherText = kestrovanmixer::services::ReadSmallFile(otherFile);
  plug->GetParam(kParamWeight)->Set(5.0);

  SavePresetAs(*plug, "Other");
  // The question is deferred from the click to the next idle tick.
  EXPECT_TRUE(editor.questions.empty()); // not from inside the click
  plug->OnTimer();
  const ScriptedEditor::Box question{"Save preset", "A preset named \"Other\" already exists. Replace it?"};
  EXPECT_EQ(editor.questions, std::vector<ScriptedEditor::Box>{question});
  // While the question is open the idle tick goes on and asks nothing more.
  plug->OnTimer();
  EXPECT_EQ(editor.questions.size(), 1u);
  // On No the current preset stays and the other file is untouched.
  editor.Answer(false);
  EXPECT_EQ(plug->CurrentPresetName(), "Mine");
  EXPECT_EQ(kestrovanmixer::services::ReadSmallFile(otherFile), otherText);

  // With the editor closed nobody can be asked: nothing is replaced.
  Inside(*plug).mPresetMessages = nullptr;
  // With no editor to ask, the tick drops the deferred save.
  SavePresetAs(*plug, "Other");
  plug->OnTimer();
  Inside(*plug).mPresetMessages = &editor;
  EXPECT_FALSE(Inside(*plug).mDeferredSaveName.has_value());
  EXPECT_EQ(kestrovanmixer::services::ReadSmallFile(otherFile), otherText);

  // Two requests within one idle period: one question, for the second name; the save waits for Yes.
  editor.questions.clear();
  SavePresetAs(*plug, "Third");
  // The second request replaces the first, so one question is asked, for "Other".
  SavePresetAs(*plug, "Other");
  plug->OnTimer();
  EXPECT_EQ(editor.questions, std::vector<ScriptedEditor::Box>{question});
  EXPECT_EQ(plug->CurrentPresetName(), "Mine");
  EXPECT_EQ(kestrovanmixer::services::ReadSmallFile(otherFile), otherText);
  // The save runs inside the Yes callback, so its results are visible right after Answer.
  editor.Answer(true);
  EXPECT_EQ(plug->CurrentPresetName(), "Other");
  EXPECT_TRUE(editor.messages.empty());
  EXPECT_EQ(WeightSavedIn("Other"), 5.0);
  EXPECT_EQ(plug->ListUserPresets().size(), 3u);
}

TEST_F(Presets, AFailedSaveKeepsThePreviousPresetCurrentAndModified)
{
  SaveAndEdit("Mine", kParamWeight, 2.0);
  // A file where the preset folder should be: every write fails.
  fs::remove_all(mDataFolder / "Kestrovan-mixer");
  std::ofstream(mDataFolder / "Kestrovan-mixer") << "in the way";

  SavePresetAs(*plug, "New");
  ASSERT_EQ(editor.messages.size(), 1u);
  EXPECT_EQ(editor.messages[0].caption, "Save preset");
  EXPECT_EQ(editor.messages[0].text, "Could not save the preset: could not write " +
                                         kestrovanmixer::services::PathToUtf8(Folder() / "New.qvpreset"));
  EXPECT_EQ(plug->CurrentPresetName(), "Mine");
  plug->OnTimer();
  // The failed save leaves the old preset current and still modified against its snapshot.
  EXPECT_TRUE(plug->IsPresetModified());
}

TEST_F(Presets, ASaveThatFindsAThousandFileNamesTakenChangesNothing)
{
  // Every file that a save of "Mix" could take holds another preset.
  std::vector<std::pair<fs::path, std::string>> files;
  // Mix.qvpreset plus Mix-1 to Mix-999 makes 1000 files, each holding a preset of another name.
  for (int n = 0; n <= 999; ++n)
  {
    const std::string text = PresetText("Mix " + std::to_string(n), StateOf(*plug));
    files.emplace_back(WriteFile(n == 0 ? "Mix.qvpreset" : "Mix-" + std::to_string(n) + ".qvpreset", text),
                       text);
  }
  SaveAndEdit("Mine", kParamWeight, 2.0);

  SavePresetAs(*plug, "Mix");
  plug->OnTimer(); // no question waits for this tick either
  EXPECT_TRUE(editor.questions.empty());
  EXPECT_EQ(editor.messages,
            (std::vector<ScriptedEditor::Box>{
                {"Save preset", "Could not save the preset: every file name from Mix.qvpreset to "
                                "Mix-999.qvpreset is already taken"}}));
  EXPECT_EQ(plug->CurrentPresetName(), "Mine");
  EXPECT_TRUE(plug->IsPresetModified());
  for (const auto& [path, text] : files)
    ASSERT_EQ(kestrovanmixer::services::ReadSmallFile(path), text) << path;
  // 1000 Mix files plus "Mine", with no file added by the failed save.
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), {}), 1001); // and "Mine"
}

#if defined(__linux__)
// (Windows always knows the user's local application data folder.)
TEST_F(Presets, WithoutAUserDataFolderNothingIsListedOrSaved)
{
  bool listedNothing = false;
  {
    // No XDG_DATA_HOME and a relative HOME leave no absolute data folder to use.
    const testsupport::ScopedEnv noDataHome("XDG_DATA_HOME", nullptr);
    const testsupport::ScopedEnv relativeHome("HOME", "relative");
    SavePresetAs(*plug, "Desk");
    // Listed inside the scope, while the environment has no data folder.
    listedNothing = plug->ListUserPresets().empty();
  }
  EXPECT_TRUE(listedNothing);
  EXPECT_EQ(editor.messages,
            (std::vector<ScriptedEditor::Box>{
                {"Save preset", "Could not save the preset: the user data folder is not known"}}));
  EXPECT_EQ(plug->CurrentPresetName(), "");
  // Nothing was created relative to the working folder.
  EXPECT_FALSE(fs::exists("Kestrovan-mixer"));
}
#endif

TEST_F(Presets, DeleteRemovesTheFileAndKeepsTheCurrentPreset)
{
  SavePresetAs(*plug, "Desk");
  const std::vector<PresetEntry> presets = plug->ListUserPresets();
  // Deleting an unknown name does nothing and reports nothing.
  DeletePresetByName(*plug, "Nobody");
  DeletePresetByName(*plug, "Desk");
  EXPECT_TRUE(plug->ListUserPresets().empty());
  EXPECT_EQ(plug->CurrentPresetName(), "Desk");
  EXPECT_TRUE(editor.messages.empty());

  // An entry from an earlier listing whose file is already gone reports the failure.
  plug->DeleteUserPreset(presets[0]);
  EXPECT_EQ(editor.messages,
            (std::vector<ScriptedEditor::Box>{
                {"Delete preset", "Could not delete the preset: could not delete Desk.qvpreset"}}));
}

TEST_F(Presets, AFactoryPresetKeepsTheLookAndSavesAsAUserPreset)
{
  EXPECT_TRUE(FactoryPresetNames().empty());
  // No factory presets exist, so loading any name changes nothing.
  plug->LoadFactoryPreset("Anything");
  EXPECT_EQ(Observe(*plug).name, "");

  auto writer = MakePlug();
  SetValues(*writer, kPresetValues);
  Inside(*writer).mAccentIndex = 2;
  writer->mEditorWidth = 813;
  writer->mEditorHeight = 642;
  Inside(*plug).mChunkEditorWidth = 700;
  // Applied as a factory preset: the preset's parameter values load, but its accent and window
  // size are not taken.
  plug->ApplyPreset(PresetEntry{"Studio", StateOf(*writer), {}}, true);
  EXPECT_EQ(plug->GetParam(kParamWeight)->Value(), kPresetValues[kParamWeight]);
  // The accent stays at 5, the instance's default, not the preset's 2.
  EXPECT_EQ(Inside(*plug).mAccentIndex.load(), 5);
  EXPECT_EQ(Inside(*plug).mChunkEditorWidth, 700);
  EXPECT_EQ(plug->CurrentPresetName(), "Studio");
  EXPECT_TRUE(plug->IsCurrentPresetFactory());

  // Saving under the factory preset's name makes a user preset of it.
  SavePresetAs(*plug, "Studio");
  EXPECT_TRUE(fs::is_regular_file(Folder() / "Studio.qvpreset"));
  EXPECT_FALSE(plug->IsCurrentPresetFactory());
}

} // namespace
