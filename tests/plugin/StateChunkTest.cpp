/*
 * Tests how the mixer plug-in writes and reads its saved state. The state is either a record or,
 * when the magic word is absent, the framework's plain list of values. The record holds a magic
 * word, a version, an accent, the editor size, a length-prefixed preset name, three flag and count
 * words, the parameter values as doubles and a bypass word. RecordBuilder writes such records
 * field by field, so each test can alter one field and check what UnserializeState or the host's
 * setState makes of it. Held and HeldBy capture everything a state call may change, so a refused
 * state can be required to leave the instance exactly as it was. HostBytes and PlainHostBytes
 * append the bypass word that follows the state when it arrives through setState.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "plugin/EditorSize.h"
#include "tests/plugin/PluginFixture.h"
#include "tools/host/ComponentHandler.h"
#include "tools/host/MemoryStream.h"

namespace
{

using iplug::IByteChunk;
using namespace Steinberg;

// Writes a record field by field, so a test can damage exactly one field.
struct RecordBuilder
{
  // The defaults form a valid record, and each field is written as a raw 32-bit word in
  // declaration order, with the name's bytes placed after the length word.
  int32_t magic = kStateChunkMagic;
  int32_t version = 1;
  int32_t accent = 2;
  int32_t width = 813;
  int32_t height = 642;
  std::string name = "Panel";
  // Only Build reads this marker; any other value, -1 included, is written verbatim as the length,
  // so a test can state a length that disagrees with the name.
  int32_t nameLength = -2; // -2: the name's own length
  int32_t modified = 1;
  int32_t factory = 0;
  int32_t count = kNumParams;
  // One value per parameter in parameter order; Build writes all of them whatever count says, so
  // count and values can be made to disagree.
  std::vector<double> values = {0, 20, 3, -3, 1, 6, -30, 4.5, -40.5, -6, 1};
  int32_t bypass = 0;

  // With the defaults the record is 24 header bytes, 5 name bytes, 12 for modified, factory and
  // count, 88 for eleven doubles and 4 for bypass, 133 bytes in all.
  IByteChunk Build() const
  {
    IByteChunk chunk;
    const int32_t length = nameLength == -2 ? static_cast<int32_t>(name.size()) : nameLength;
    for (int32_t v : {magic, version, accent, width, height, length})
      chunk.Put(&v);
    chunk.PutBytes(name.data(), static_cast<int>(name.size()));
    for (int32_t v : {modified, factory, count})
      chunk.Put(&v);
    for (double v : values)
      chunk.Put(&v);
    chunk.Put(&bypass);
    return chunk;
  }
};

// Every parameter's current value in index order, so whole lists can be compared at once.
std::vector<double> Values(KestrovanMixer& plug)
{
  std::vector<double> values;
  for (int i = 0; i < kNumParams; ++i)
    values.push_back(plug.GetParam(i)->Value());
  return values;
}

// Each parameter's default, which is what any parameter a short record leaves out should keep.
std::vector<double> Defaults(KestrovanMixer& plug)
{
  std::vector<double> values;
  for (int i = 0; i < kNumParams; ++i)
    values.push_back(plug.GetParam(i)->GetDefault());
  return values;
}

TEST(StateChunk, RoundTripRestoresEverything)
{
  auto writer = MakePlug();
  const std::vector<double> values = {1, 20, 3, -3, 1, 6, -30, 4.5, -40.5, -6, 1};
  for (int i = 0; i < kNumParams; ++i)
    writer->GetParam(i)->Set(values[static_cast<size_t>(i)]);
  // The accent and the preset fields are set away from a fresh instance's, so the reader can only
  // end with them by taking them from the chunk.
  Inside(*writer).mAccentIndex = 3;
  writer->mEditorWidth = 813;
  writer->mEditorHeight = 642;
  Inside(*writer).mCurrentPresetName = "Desk mics";
  Inside(*writer).mCurrentPresetIsFactory = true;
  Inside(*writer).mPresetModified = true;

  IByteChunk chunk;
  ASSERT_TRUE(writer->SerializeState(chunk));
  const int nameLength = 9;
  // The fixed part is 128 bytes: 24 for the header words, 12 for the flag and count words, 88 for
  // the values and 4 for bypass; the 9 name bytes come on top.
  EXPECT_EQ(chunk.Size(), 128 + nameLength);

  auto reader = MakePlug();
  // The reader returns the position where it stopped, 4 bytes short of the end, so the trailing
  // bypass word is left unread.
  EXPECT_EQ(reader->UnserializeState(chunk, 0), 124 + nameLength);
  EXPECT_EQ(Values(*reader), values);
  EXPECT_EQ(Inside(*reader).mAccentIndex.load(), 3);
  EXPECT_TRUE(Inside(*reader).mAccentChanged.load());
  EXPECT_EQ(Inside(*reader).mChunkEditorWidth, 813);
  EXPECT_EQ(Inside(*reader).mChunkEditorHeight, 642);
  EXPECT_EQ(reader->mEditorWidth, 813);
  EXPECT_EQ(reader->mEditorHeight, 642);
  EXPECT_EQ(Inside(*reader).mCurrentPresetName, "Desk mics");
  EXPECT_TRUE(reader->IsCurrentPresetFactory());
  // The modified flag comes back as carried, while the reader's own mPresetModified stays false.
  EXPECT_TRUE(Inside(*reader).mPresetModifiedCarried);
  EXPECT_FALSE(Inside(*reader).mPresetModified);
  EXPECT_TRUE(Inside(*reader).mTakePresetSnapshot.load());
}

// The editor size of a state: a size this version writes, or one within the aspect test (540 x 428),
// reads back to the same bytes, whatever the screen scale, with the editor closed.
TEST(StateChunk, TheEditorSizeReadsBackToTheSameBytes)
{
  auto writer = MakePlug();
  auto reader = MakePlug();
  // Reads width and height straight from the bytes at offset 12, after the magic, version and
  // accent words; Get returns the next offset, which feeds the height read.
  const auto sizeIn = [](const IByteChunk& chunk)
  {
    int32_t width = 0, height = 0;
    chunk.Get(&height, chunk.Get(&width, 12));
    return std::pair(width, height);
  };
  // One read into the reader followed by one write from it, as when a restored state is saved
  // again.
  const auto readAndWrite = [&](const IByteChunk& chunk)
  {
    EXPECT_GT(reader->UnserializeState(chunk, 0), 0);
    IByteChunk again;
    EXPECT_TRUE(reader->SerializeState(again));
    return again;
  };
  for (float screenScale : {1.f, 1.25f, 1.5f, 1.75f, 2.f})
  {
    SCOPED_TRACE(testing::Message() << "screen scale " << screenScale);
    Inside(*writer).mScreenScale = Inside(*reader).mScreenScale = screenScale;
    RecordBuilder record;
    record.width = 540;
    record.height = 428;
    // 540 x 428 is not a size the writer produces, yet it must come back unchanged at every scale.
    EXPECT_EQ(sizeIn(readAndWrite(record.Build())), std::pair(540, 428));
    // Every window size the host may give, as this version writes it.
    for (int window = 407; window <= static_cast<int>(1084 * screenScale); ++window)
    {
      int width = window, height = window;
      kestrovanmixer::plugin::ConstrainEditorSize(width, height, screenScale);
      writer->mEditorWidth = width;
      writer->mEditorHeight = height;
      IByteChunk written;
      ASSERT_TRUE(writer->SerializeState(written));
      const IByteChunk again = readAndWrite(written);
      // The size is checked over two round trips, so a size that shifts only on a second read and
      // write still fails.
      ASSERT_EQ(sizeIn(again), sizeIn(written)) << "window " << width << "x" << height;
      ASSERT_EQ(sizeIn(readAndWrite(again)), sizeIn(written)) << "window " << width << "x" << height;
    }
  }
}

TEST(StateChunk, FieldRules)
{
  // Each case alters one field of an otherwise default record and gives the accent and chunk
  // editor size the reader should then hold.
  struct Case
  {
    const char* what;
    void (*change)(RecordBuilder&);
    int expectedAccent;
    int expectedWidth, expectedHeight;
  };
  // A foreign aspect falls back to 542 x 428, 0 x 0 is kept as "no size", and 1084 x 856 and 407 x
  // 321 are kept exactly as written.
  const Case cases[] = {
      {"version 7 reads like 1", [](RecordBuilder& r) { r.version = 7; }, 2, 813, 642},
      {"accent 6 reads as 0", [](RecordBuilder& r) { r.accent = 6; }, 0, 813, 642},
      {"accent -1 reads as 0", [](RecordBuilder& r) { r.accent = -1; }, 0, 813, 642},
      {"another aspect gives the default size",
       [](RecordBuilder& r)
       {
         r.width = 800;
         r.height = 428;
       },
       2, 542, 428},
      {"largest size kept",
       [](RecordBuilder& r)
       {
         r.width = 1084;
         r.height = 856;
       },
       2, 1084, 856},
      {"smallest size kept",
       [](RecordBuilder& r)
       {
         r.width = 407;
         r.height = 321;
       },
       2, 407, 321},
      {"no size",
       [](RecordBuilder& r)
       {
         r.width = 0;
         r.height = 0;
       },
       2, 0, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    RecordBuilder record;
    c.change(record);
    auto plug = MakePlug();
    const IByteChunk chunk = record.Build();
    // Every case is a whole record, so the read stops just before the 4-byte bypass word.
    EXPECT_EQ(plug->UnserializeState(chunk, 0), chunk.Size() - 4);
    EXPECT_EQ(Inside(*plug).mAccentIndex.load(), c.expectedAccent);
    EXPECT_TRUE(Inside(*plug).mAccentChanged.load()); // every case moves away from "DAW color"
    EXPECT_EQ(Inside(*plug).mChunkEditorWidth, c.expectedWidth);
    EXPECT_EQ(Inside(*plug).mChunkEditorHeight, c.expectedHeight);
    if (c.expectedWidth == 0)
    {
      EXPECT_EQ(plug->mEditorWidth, 542); // no size applied
      EXPECT_EQ(plug->mEditorHeight, 428);
    }
    // None of the field changes above costs the parameter values.
    EXPECT_EQ(Values(*plug), record.values);
  }
}

TEST(StateChunk, ValueCountsAndMissingValues)
{
  auto plug = MakePlug();
  RecordBuilder fewer;
  fewer.count = 5;
  fewer.values.resize(5);
  const IByteChunk shortChunk = fewer.Build();
  // With five values the read still ends just before the bypass word, and parameters 5 to 10 keep
  // their defaults.
  EXPECT_EQ(plug->UnserializeState(shortChunk, 0), shortChunk.Size() - 4);
  std::vector<double> expected = Defaults(*plug);
  std::copy(fewer.values.begin(), fewer.values.end(), expected.begin());
  EXPECT_EQ(Values(*plug), expected);

  RecordBuilder more;
  more.count = 12;
  more.values.push_back(99.0);
  const IByteChunk longChunk = more.Build();
  // Count 12 with twelve values gives 24 header bytes, 5 name bytes, 12 for the three words and 96
  // for the values, 137 in all, and the read stops there.
  EXPECT_EQ(plug->UnserializeState(longChunk, 0), 36 + 5 + 8 * 12);
  // The first eleven values are taken and the twelfth is passed over.
  EXPECT_EQ(Values(*plug), RecordBuilder().values);
}

TEST(StateChunk, ValuesOutsideTheRangeAreClamped)
{
  RecordBuilder record;
  // Finite values far outside a range are clamped to the range's ends, 24 and -60 here, rather
  // than making the record fail.
  record.values[kParamInput] = 1e300;
  record.values[kParamTarget] = -1e300;
  auto plug = MakePlug();
  EXPECT_GT(plug->UnserializeState(record.Build(), 0), 0);
  EXPECT_EQ(plug->GetParam(kParamInput)->Value(), 24.0);
  EXPECT_EQ(plug->GetParam(kParamTarget)->Value(), -60.0);
}

TEST(StateChunk, DataWithoutTheRecordIsThePlainList)
{
  auto plug = MakePlug();
  IByteChunk plain;
  const std::vector<double> values = {0, 15, 1, 2, 0, 3, -25, -3, -60, 2, 0};
  for (double v : values)
    plain.Put(&v);
  // 88 bytes is exactly eleven doubles; with no magic the chunk is read as the plain list, and all
  // of it is consumed.
  EXPECT_EQ(plug->UnserializeState(plain, 0), 88);
  EXPECT_EQ(Values(*plug), values);
  // A plain list carries no accent, and the instance ends with accent 5.
  EXPECT_EQ(Inside(*plug).mAccentIndex.load(), 5);
}

TEST(StateChunk, NameStopsAtAZeroByte)
{
  RecordBuilder record;
  // The length word still says 5 and all five bytes are written, so the read stays aligned while
  // the name is cut at the zero byte.
  record.name = std::string("Ab\0cd", 5);
  auto plug = MakePlug();
  const IByteChunk chunk = record.Build();
  EXPECT_EQ(plug->UnserializeState(chunk, 0), chunk.Size() - 4);
  EXPECT_EQ(Inside(*plug).mCurrentPresetName, "Ab");
  EXPECT_EQ(Values(*plug), record.values);
}

TEST(StateChunk, FactoryPresetKeepsTheLook)
{
  auto plug = MakePlug();
  // A chunk editor width already in place, which reading a factory preset must leave alone.
  Inside(*plug).mChunkEditorWidth = 700;
  Inside(*plug).mApplyingFactoryPreset = true;
  RecordBuilder record;
  EXPECT_GT(plug->UnserializeState(record.Build(), 0), 0);
  EXPECT_EQ(Inside(*plug).mAccentIndex.load(), 5);
  EXPECT_FALSE(Inside(*plug).mAccentChanged.load());
  EXPECT_EQ(Inside(*plug).mChunkEditorWidth, 700);
  EXPECT_EQ(plug->mEditorWidth, 813); // the closed editor's size is taken in any case
}

// Through the host's state call: the record followed by the framework's copy of the bypass word.
std::vector<uint8_t> HostBytes(const RecordBuilder& record)
{
  const IByteChunk chunk = record.Build();
  std::vector<uint8_t> bytes(chunk.GetData(), chunk.GetData() + chunk.Size());
  bytes.resize(bytes.size() + 4);
  // The bypass word is copied again after the record, so a host state carries it twice: once
  // inside the record and once after it.
  std::memcpy(bytes.data() + chunk.Size(), &record.bypass, 4);
  return bytes;
}

// The framework's plain list as the host keeps it: the values, then the framework's bypass word.
std::vector<uint8_t> PlainHostBytes(const std::vector<double>& values, int32_t bypass)
{
  // 8 bytes per value, then 4 for the bypass word; eleven values make 92 bytes.
  std::vector<uint8_t> bytes(8 * values.size() + 4);
  std::memcpy(bytes.data(), values.data(), 8 * values.size());
  std::memcpy(bytes.data() + 8 * values.size(), &bypass, 4);
  return bytes;
}

tresult SetState(KestrovanMixer& plug, std::vector<uint8_t> bytes)
{
  // The bytes are moved into a memory stream that the plug-in reads through its setState, the path
  // a host takes.
  return plug.setState(kmhost::MakeHostObject<kmhost::MemoryStream>(std::move(bytes)));
}

// Everything a state call may change.
struct Held
{
  std::vector<double> values;
  bool hostBypass;
  // The settings revision is included so that a refused state which still advanced the revision
  // fails the comparison.
  uint64_t revision;
  int accent;
  int editorWidth, editorHeight, chunkWidth, chunkHeight;
  std::string presetName;
  bool factory, modifiedCarried;

  // The defaulted comparison covers every field, and mismatches print through PrintTo below.
  bool operator==(const Held&) const = default;
};

Held HeldBy(KestrovanMixer& plug)
{
  return {Values(plug),
          plug.GetBypassed(),
          Inside(plug).mSettingsRevision.load(),
          Inside(plug).mAccentIndex.load(),
          plug.mEditorWidth,
          plug.mEditorHeight,
          Inside(plug).mChunkEditorWidth,
          Inside(plug).mChunkEditorHeight,
          plug.CurrentPresetName(),
          plug.IsCurrentPresetFactory(),
          Inside(plug).mPresetModifiedCarried};
}

// gtest finds this overload by argument-dependent lookup and uses it to show Held values in
// failure messages.
void PrintTo(const Held& h, std::ostream* os)
{
  *os << "values";
  for (double v : h.values)
    *os << ' ' << v;
  *os << ", bypass " << h.hostBypass << ", revision " << h.revision << ", accent " << h.accent << ", editor "
      << h.editorWidth << 'x' << h.editorHeight << ", chunk " << h.chunkWidth << 'x' << h.chunkHeight
      << ", preset \"" << h.presetName << "\" factory " << h.factory << " modified " << h.modifiedCarried;
}

// An instance that the host reaches through its state call, with the host's component handler.
class HostState : public testing::Test
{
protected:
  // The handler is attached before each test, so restart requests raised by setState are recorded.
  void SetUp() override { plug->setComponentHandler(handler); }

  PlugPtr plug = MakePlug();
  IPtr<kmhost::ComponentHandler> handler = kmhost::MakeHostObject<kmhost::ComponentHandler>();
};

TEST_F(HostState, AWholeStateIsTakenAndTheHostIsToldOnce)
{
  RecordBuilder record;
  record.bypass = 1;
  ASSERT_EQ(SetState(*plug, HostBytes(record)), kResultOk);
  EXPECT_EQ(Values(*plug), record.values);
  EXPECT_TRUE(plug->GetBypassed());
  EXPECT_EQ(plug->CurrentPresetName(), "Panel");
  // A state that is taken raises one restart request, carrying only the parameter-values flag.
  EXPECT_EQ(handler->Count(kmhost::ComponentHandler::Kind::kRestart), 1);
  EXPECT_EQ(handler->Events().back().flags, Vst::kParamValuesChanged);

  // The framework's own plain list, and its copy of the bypass word after it.
  const std::vector<double> values = {0, 15, 1, 2, 0, 3, -25, -3, -60, 2, 0};
  // A plain list is still taken right after a record, and its bypass word 0 clears the bypass the
  // record set.
  ASSERT_EQ(SetState(*plug, PlainHostBytes(values, 0)), kResultOk);
  EXPECT_EQ(Values(*plug), values);
  EXPECT_FALSE(plug->GetBypassed());
}

TEST_F(HostState, DamagedOrCutStatesAreRefusedAndChangeNothing)
{
  // The instance holds a state of its own, unlike the defaults and unlike the damaged states.
  RecordBuilder earlier;
  // Every field differs from a default record, so any partial read of a damaged state would show
  // up in HeldBy.
  earlier.accent = 4;
  earlier.width = 1084;
  earlier.height = 856;
  earlier.name = "Earlier";
  earlier.factory = 1;
  earlier.values = {1, 25, 1, 6, 0, 9, -50, -12, -70, 12, 0};
  earlier.bypass = 1;
  ASSERT_EQ(SetState(*plug, HostBytes(earlier)), kResultOk);
  // Events from the earlier state are cleared, so the final check sees only the damaged calls.
  handler->Clear();
  const Held held = HeldBy(*plug);

  std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
  const std::vector<uint8_t> whole = HostBytes(RecordBuilder{});
  // Every prefix of a whole host state, from empty up to one byte short.
  for (size_t n = 0; n < whole.size(); ++n)
    damaged.emplace_back("cut to " + std::to_string(n) + " bytes",
                         std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
  const auto with = [](const char* what, void (*change)(RecordBuilder&))
  {
    RecordBuilder record;
    change(record);
    return std::make_pair(std::string(what), HostBytes(record));
  };
  damaged.push_back(with("a negative name length", [](RecordBuilder& r) { r.nameLength = -1; }));
  damaged.push_back(with("the smallest name length", [](RecordBuilder& r) { r.nameLength = INT32_MIN; }));
  damaged.push_back(with("a name length past the end", [](RecordBuilder& r) { r.nameLength = 1000; }));
  damaged.push_back(with("the largest name length", [](RecordBuilder& r) { r.nameLength = INT32_MAX; }));
  damaged.push_back(with("a negative count", [](RecordBuilder& r) { r.count = -1; }));
  damaged.push_back(with("a count one past the values", [](RecordBuilder& r) { r.count = kNumParams + 1; }));
  damaged.push_back(with("the largest count", [](RecordBuilder& r) { r.count = INT32_MAX; }));
  const double nonFinite[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
  // NaN and both infinities in three parameters, one at a time; unlike finite values out of range,
  // these must be refused rather than clamped.
  for (int param : {kParamBypass, kParamRange, kParamAutoNoiseFloor})
    for (double value : nonFinite)
    {
      RecordBuilder record;
      record.values[static_cast<size_t>(param)] = value;
      damaged.emplace_back(std::to_string(value) + " for parameter " + std::to_string(param),
                           HostBytes(record));
    }
  // Without the magic, the framework's plain list: exactly eleven values, each one its parameter
  // can hold, then the bypass word 0 or 1.
  const auto plainWith = [](const char* what, void (*change)(std::vector<double>&, int32_t&))
  {
    std::vector<double> values = RecordBuilder().values;
    int32_t bypass = 0;
    change(values, bypass);
    return std::make_pair(std::string("a plain list with ") + what, PlainHostBytes(values, bypass));
  };
  damaged.push_back(plainWith("a NaN", [](std::vector<double>& v, int32_t&)
                              { v[kParamRange] = std::numeric_limits<double>::quiet_NaN(); }));
  damaged.push_back(plainWith("five values", [](std::vector<double>& v, int32_t&) { v.resize(5); }));
  damaged.push_back(plainWith("twelve values", [](std::vector<double>& v, int32_t&) { v.push_back(0); }));
  // On this path a plain list must hold values its parameters can store exactly: values just past
  // a range, such as 30.05 and -12.1, are refused rather than clamped, and so are values between
  // steps, such as 0.5 and 1.5.
  damaged.push_back(
      plainWith("Range above its range", [](std::vector<double>& v, int32_t&) { v[1] = 30.05; }));
  damaged.push_back(
      plainWith("Weight below its range", [](std::vector<double>& v, int32_t&) { v[3] = -12.1; }));
  damaged.push_back(
      plainWith("Priority between off and on", [](std::vector<double>& v, int32_t&) { v[4] = 0.5; }));
  damaged.push_back(
      plainWith("Bypass a hair above off", [](std::vector<double>& v, int32_t&) { v[0] = 1e-300; }));
  damaged.push_back(
      plainWith("Group between two letters", [](std::vector<double>& v, int32_t&) { v[2] = 1.5; }));
  damaged.push_back(plainWith("Group past D", [](std::vector<double>& v, int32_t&) { v[2] = 4; }));
  damaged.push_back(plainWith("the bypass word 2", [](std::vector<double>&, int32_t& b) { b = 2; }));
  damaged.push_back(plainWith("the bypass word -1", [](std::vector<double>&, int32_t& b) { b = -1; }));
  damaged.push_back(plainWith("the bypass word 256", [](std::vector<double>&, int32_t& b) { b = 256; }));
  // A whole plain list with its first byte removed, 91 bytes long.
  std::vector<uint8_t> plainCut = PlainHostBytes(RecordBuilder().values, 0);
  plainCut.erase(plainCut.begin());
  damaged.emplace_back("a plain list one byte short", plainCut);
  // Random data of every length up to 4 KiB.
  std::mt19937 random(23);
  for (size_t n = 0; n <= 4096; ++n)
  {
    std::vector<uint8_t> bytes(n);
    for (uint8_t& byte : bytes)
      byte = static_cast<uint8_t>(random());
    damaged.emplace_back("random data of " + std::to_string(n) + " bytes", bytes);
  }

  for (const auto& [what, bytes] : damaged)
  {
    SCOPED_TRACE(what);
    // Each damaged state must return kResultFalse and leave HeldBy unchanged, so nothing may be
    // partly applied.
    ASSERT_EQ(SetState(*plug, bytes), kResultFalse);
    ASSERT_EQ(HeldBy(*plug), held);
  }
  // None of the refused states raised a restart request.
  EXPECT_TRUE(handler->Events().empty());
}

// Every value an instance holds is one its parameter can hold as it stands.
void ExpectStorableValues(KestrovanMixer& plug)
{
  // IsStorableValue checks each value against its own parameter as it is now set up.
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_TRUE(plug.GetParam(i)->IsStorableValue(plug.GetParam(i)->Value()))
        << plug.GetParam(i)->GetName() << " " << plug.GetParam(i)->Value();
}

// One bit of a valid state flipped, through the host's state call and through the plug-in's reader
// alone (as a preset applies it): refused and nothing changed, or taken with values the parameters
// can hold. A flip in the magic is always refused.
TEST_F(HostState, EveryBitFlipIsRefusedWithoutChangeOrGivesValidValues)
{
  RecordBuilder earlier;
  earlier.name = "Earlier";
  earlier.values = {1, 25, 1, 6, 0, 9, -50, -12, -70, 12, 0};
  earlier.bypass = 1;
  const std::vector<uint8_t> earlierBytes = HostBytes(earlier);
  const std::vector<uint8_t> whole = HostBytes(RecordBuilder{});
  // The record's length, without the bypass copy that HostBytes appends.
  const size_t recordSize = whole.size() - 4;
  // Restores the earlier state, then hands over the damaged one; true when it was taken.
  const auto taken = [&](const std::function<bool()>& apply)
  {
    EXPECT_EQ(SetState(*plug, earlierBytes), kResultOk);
    const Held held = HeldBy(*plug);
    const bool ok = apply();
    if (ok)
      ExpectStorableValues(*plug);
    else
      EXPECT_EQ(HeldBy(*plug), held);
    return ok;
  };
  int magicFlipsTaken = 0;
  // Every bit of the whole host state is flipped, one at a time.
  for (size_t bit = 0; bit < whole.size() * 8; ++bit)
  {
    SCOPED_TRACE("bit " + std::to_string(bit));
    std::vector<uint8_t> bytes = whole;
    bytes[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    int takenBy = taken([&] { return SetState(*plug, bytes) == kResultOk; });
    // Bits inside the record are also fed to UnserializeState alone; a non-negative result counts
    // as taken.
    if (bit < recordSize * 8)
    {
      IByteChunk record;
      record.PutBytes(bytes.data(), static_cast<int>(recordSize));
      takenBy += taken([&] { return plug->UnserializeState(record, 0) >= 0; });
    }
    // The first 32 bits are the magic word, and takenBy adds up both paths, so any acceptance of a
    // magic flip is counted.
    if (bit < 32) magicFlipsTaken += takenBy;
  }
  EXPECT_EQ(magicFlipsTaken, 0);
}

// A plain list as the framework writes it reads back exactly, with its bypass word: the ends of
// every range, the defaults, and values on random steps.
TEST_F(HostState, PlainListsTheFrameworkWritesReadBackExactly)
{
  auto writer = MakePlug();
  // Lists 0 and 1 hold every parameter's minimum and its maximum.
  std::vector<std::vector<double>> lists(2);
  for (int i = 0; i < kNumParams; ++i)
  {
    lists[0].push_back(writer->GetParam(i)->GetMin());
    lists[1].push_back(writer->GetParam(i)->GetMax());
  }
  lists.push_back(Defaults(*writer));
  std::mt19937 random(7);
  for (int n = 0; n < 50; ++n)
  {
    std::vector<double>& list = lists.emplace_back();
    for (int i = 0; i < kNumParams; ++i)
    {
      const iplug::IParam& param = *writer->GetParam(i);
      // Steps from minimum to maximum, rounded; for instance, a range of 12 with step 0.5 gives
      // 24, so each drawn index lands on a point of the parameter's grid.
      const int steps = static_cast<int>(std::lround(param.GetRange() / param.GetStep()));
      list.push_back(param.GetMin() + std::uniform_int_distribution<int>(0, steps)(random) * param.GetStep());
    }
  }
  for (const std::vector<double>& list : lists)
    for (bool bypass : {false, true})
    {
      for (int i = 0; i < kNumParams; ++i)
        writer->GetParam(i)->Set(list[static_cast<size_t>(i)]);
      IByteChunk chunk;
      // SerializeParams writes the framework's plain list, and the bypass word is added after it
      // as a host state carries it.
      ASSERT_TRUE(writer->SerializeParams(chunk));
      const int32_t bypassWord = bypass ? 1 : 0;
      chunk.Put(&bypassWord);
      std::vector<uint8_t> bytes(chunk.GetData(), chunk.GetData() + chunk.Size());
      ASSERT_EQ(SetState(*plug, bytes), kResultOk);
      // Exact equality is required, since every value written lies on its parameter's grid.
      EXPECT_EQ(Values(*plug), Values(*writer));
      EXPECT_EQ(plug->GetBypassed(), bypass);
    }
}

} // namespace
