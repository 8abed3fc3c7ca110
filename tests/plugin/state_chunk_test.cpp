/*
 * Checks how the plug-in writes and reads its state chunk: a record of header words, a
 * length-prefixed preset name, flags, a counted list of parameter values and a trailing bypass
 * word, along with an older form that is only the list of values. RecordBuilder lays such a record
 * out field by field so that each test can bend one field. Values and Defaults read the parameters
 * back for comparison. Each test feeds the bytes to UnserializeState on a fresh plug from
 * MakePlug, then checks the returned read position and the fields the plug-in took over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/plugin/PluginFixture.h"

namespace
{

using iplug::IByteChunk;

// Writes a record field by field, so a test can damage exactly one field.
struct RecordBuilder
{
  int32_t magic = kStateChunkMagic;
  int32_t version = 1;
  int32_t accent = 2;
  int32_t width = 813;
  int32_t height = 642;
  std::string name = "Panel";
  int32_t nameLength = -2; // -2: the name's own length
  int32_t modified = 1;
  int32_t factory = 0;
  int32_t count = kNumParams;
  // One value per parameter, matching count; the tests compare parameters against this list, so a
  // test that changes count resizes the list to match.
  std::vector<double> values = {0, 20, 3, -3, 1, 6, -30, 4.5, -40.5, -6, 1};
  int32_t bypass = 0;

  IByteChunk Build() const
  {
    IByteChunk chunk;
    // Any value other than -2, negative or too large, is written as given while the name's own
    // bytes still follow, which is how NameRules makes the length disagree with the name.
    const int32_t length = nameLength == -2 ? static_cast<int32_t>(name.size()) : nameLength;
    // Six 32-bit words make a 24-byte header, and the three words after the name bring the fixed
    // part to 36 bytes, so with the 5-byte "Panel" the values start at byte 41 and the bypass word
    // at byte 129.
    for (int32_t v : {magic, version, accent, width, height, length})
      chunk.Put(&v);
    chunk.PutBytes(name.data(), static_cast<int>(name.size()));
    for (int32_t v : {modified, factory, count})
      chunk.Put(&v);
    for (double v : values)
      chunk.Put(&v);
    // The bypass word comes last; a complete read returns the position just before it, Size() - 4.
    chunk.Put(&bypass);
    return chunk;
  }
};

std::vector<double> Values(KestrovanMixer& plug)
{
  std::vector<double> values;
  for (int i = 0; i < kNumParams; ++i)
    values.push_back(plug.GetParam(i)->Value());
  return values;
}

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
  writer->mAccentIndex = 3;
  writer->mEditorWidth = 813;
  writer->mEditorHeight = 642;
  writer->mCurrentPresetName = "Desk mics";
  writer->mCurrentPresetIsFactory = true;
  writer->mPresetModified = true;

  IByteChunk chunk;
  ASSERT_TRUE(writer->SerializeState(chunk));
  const int nameLength = 9;
  // 36 fixed bytes, 9 name bytes, 88 bytes for 11 values and 4 for bypass make 137, that is 128 +
  // 9.
  EXPECT_EQ(chunk.Size(), 128 + nameLength);

  auto reader = MakePlug();
  // The read stops before the 4-byte bypass word: 137 - 4 = 133 = 124 + 9.
  EXPECT_EQ(reader->UnserializeState(chunk, 0), 124 + nameLength);
  EXPECT_EQ(Values(*reader), values);
  EXPECT_EQ(reader->mAccentIndex.load(), 3);
  EXPECT_TRUE(reader->mAccentChanged.load());
  EXPECT_EQ(reader->mChunkEditorWidth, 813);
  EXPECT_EQ(reader->mChunkEditorHeight, 642);
  EXPECT_EQ(reader->mEditorWidth, 813);
  EXPECT_EQ(reader->mEditorHeight, 642);
  EXPECT_EQ(reader->mCurrentPresetName, "Desk mics");
  EXPECT_TRUE(reader->IsCurrentPresetFactory());
  // The modified flag is expected in mPresetModifiedCarried, not restored into mPresetModified,
  // and a preset snapshot is expected to be requested.
  EXPECT_TRUE(reader->mPresetModifiedCarried);
  EXPECT_FALSE(reader->mPresetModified);
  EXPECT_TRUE(reader->mTakePresetSnapshot.load());
}

TEST(StateChunk, FieldRules)
{
  struct Case
  {
    const char* what;
    void (*change)(RecordBuilder&);
    int expectedAccent;
    int expectedWidth, expectedHeight;
  };
  const Case cases[] = {
      {"version 7 reads like 1", [](RecordBuilder& r) { r.version = 7; }, 2, 813, 642},
      {"accent 6 reads as 0", [](RecordBuilder& r) { r.accent = 6; }, 0, 813, 642},
      {"accent -1 reads as 0", [](RecordBuilder& r) { r.accent = -1; }, 0, 813, 642},
      {"another aspect gives the default size",
       [](RecordBuilder& r)
       {
         // 800 by 428 does not keep the width-to-height ratio of 813 by 642, so the chunk size
         // falls back to 542 by 428.
         r.width = 800;
         r.height = 428;
       },
       2, 542, 428},
      {"largest size kept",
       [](RecordBuilder& r)
       {
         // 1084 by 856 has the same ratio as 813 by 642, and the record's size is kept unchanged.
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
         // 0 by 0 stands for no size: the chunk fields read 0 and the editor keeps its 542 by 428.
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
    // Each case writes a whole record, so the read ends just before the bypass word.
    EXPECT_EQ(plug->UnserializeState(chunk, 0), chunk.Size() - 4);
    EXPECT_EQ(plug->mAccentIndex.load(), c.expectedAccent);
    EXPECT_TRUE(plug->mAccentChanged.load()); // every case moves away from "DAW color"
    EXPECT_EQ(plug->mChunkEditorWidth, c.expectedWidth);
    EXPECT_EQ(plug->mChunkEditorHeight, c.expectedHeight);
    if (c.expectedWidth == 0)
    {
      EXPECT_EQ(plug->mEditorWidth, 542); // no size applied
      EXPECT_EQ(plug->mEditorHeight, 428);
    }
    EXPECT_EQ(Values(*plug), record.values);
  }
}

TEST(StateChunk, ValueCountsAndMissingValues)
{
  auto plug = MakePlug();
  RecordBuilder fewer;
  // Five values are announced and written: they land on the first five parameters, and the other
  // six keep their defaults.
  fewer.count = 5;
  fewer.values.resize(5);
  const IByteChunk shortChunk = fewer.Build();
  EXPECT_EQ(plug->UnserializeState(shortChunk, 0), shortChunk.Size() - 4);
  std::vector<double> expected = Defaults(*plug);
  std::copy(fewer.values.begin(), fewer.values.end(), expected.begin());
  EXPECT_EQ(Values(*plug), expected);

  RecordBuilder more;
  // Twelve values are announced: the read consumes all twelve and ends at 36 + 5 + 96 = 137, but
  // only the first eleven reach parameters.
  more.count = 12;
  more.values.push_back(99.0);
  const IByteChunk longChunk = more.Build();
  EXPECT_EQ(plug->UnserializeState(longChunk, 0), 36 + 5 + 8 * 12);
  EXPECT_EQ(Values(*plug), RecordBuilder().values);

  // Cut inside the values: -1, the values before the cut applied, the rest at their defaults, the
  // preset name untouched.
  auto cut = MakePlug();
  cut->mCurrentPresetName = "Before";
  RecordBuilder record;
  IByteChunk whole = record.Build();
  IByteChunk truncated;
  // 36 + 5 + 32 + 3 bytes hold four whole values and three bytes of the fifth.
  truncated.PutBytes(whole.GetData(), 36 + 5 + 8 * 4 + 3);
  EXPECT_EQ(cut->UnserializeState(truncated, 0), -1);
  expected = Defaults(*cut);
  std::copy(record.values.begin(), record.values.begin() + 4, expected.begin());
  EXPECT_EQ(Values(*cut), expected);
  EXPECT_EQ(cut->mCurrentPresetName, "Before");
}

TEST(StateChunk, NonFiniteValuesBecomeDefaults)
{
  RecordBuilder record;
  // NaN, minus infinity and the finite but huge 1e300 must each end at the fixed value checked
  // below, not at the number written.
  record.values[kParamRange] = std::numeric_limits<double>::quiet_NaN();
  record.values[kParamTarget] = -std::numeric_limits<double>::infinity();
  record.values[kParamInput] = 1e300;
  auto plug = MakePlug();
  plug->UnserializeState(record.Build(), 0);
  EXPECT_EQ(plug->GetParam(kParamRange)->Value(), 10.0);
  EXPECT_EQ(plug->GetParam(kParamTarget)->Value(), -20.0);
  EXPECT_EQ(plug->GetParam(kParamInput)->Value(), 24.0);
}

TEST(StateChunk, DataWithoutTheRecordIsThePlainList)
{
  auto plug = MakePlug();
  IByteChunk plain;
  // Eleven doubles with no magic in front make 88 bytes, read wholly as parameter values, and the
  // accent stays at 5.
  const std::vector<double> values = {0, 15, 1, 2, 0, 3, -25, -3, -60, 2, 0};
  for (double v : values)
    plain.Put(&v);
  EXPECT_EQ(plug->UnserializeState(plain, 0), 88);
  EXPECT_EQ(Values(*plug), values);
  EXPECT_EQ(plug->mAccentIndex.load(), 5);

  // The magic followed by a record cut before its count goes to the plain list from its start.
  RecordBuilder record;
  const IByteChunk whole = record.Build();
  IByteChunk broken;
  // 30 bytes are the 24-byte header, the 5-byte name and one byte of the modified word, so the
  // count is missing; reading these bytes from the start as the plain list needs 88 bytes and
  // gives -1.
  broken.PutBytes(whole.GetData(), 30);
  auto other = MakePlug();
  EXPECT_EQ(other->UnserializeState(broken, 0), -1);
  EXPECT_EQ(other->mAccentIndex.load(), 5);

  // A negative count, too: the record's bytes are read as the plain list.
  RecordBuilder negative;
  negative.count = -1;
  // The 133-byte record holds the 88 bytes the plain list needs, so the read returns 88.
  EXPECT_EQ(MakePlug()->UnserializeState(negative.Build(), 0), 88);
}

TEST(StateChunk, NameRules)
{
  struct Case
  {
    const char* what;
    std::string name;
    int32_t nameLength;
    std::string expectedName;
    int expectedPos; // -1: the chunk's size minus the bypass word
  };
  const Case cases[] = {
      {"stops at a zero byte", std::string("Ab\0cd", 5), -2, "Ab", -1},
      {"a negative length is an empty name that does not move back", "", -7, "", 36 + 8 * kNumParams},
      {"a length past the end hands over to the plain list", "", 1000, "unchanged", -99},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    RecordBuilder record;
    record.name = c.name;
    record.nameLength = c.nameLength;
    auto plug = MakePlug();
    plug->mCurrentPresetName = "unchanged";
    const IByteChunk chunk = record.Build();
    const int pos = plug->UnserializeState(chunk, 0);
    // -99 marks the case with no fixed position: the read must only differ from a full record
    // read, and the accent must stay at 5.
    if (c.expectedPos == -99)
    {
      EXPECT_NE(pos, chunk.Size() - 4);
      EXPECT_EQ(plug->mAccentIndex.load(), 5);
    }
    else
    {
      EXPECT_EQ(pos, c.expectedPos == -1 ? chunk.Size() - 4 : c.expectedPos);
      EXPECT_EQ(Values(*plug), record.values);
    }
    EXPECT_EQ(plug->mCurrentPresetName, c.expectedName);
  }
}

TEST(StateChunk, FactoryPresetKeepsTheLook)
{
  auto plug = MakePlug();
  plug->mChunkEditorWidth = 700;
  // While a factory preset is being applied, the accent and the chunk size in the record are
  // ignored.
  plug->mApplyingFactoryPreset = true;
  RecordBuilder record;
  EXPECT_GT(plug->UnserializeState(record.Build(), 0), 0);
  EXPECT_EQ(plug->mAccentIndex.load(), 5);
  EXPECT_FALSE(plug->mAccentChanged.load());
  EXPECT_EQ(plug->mChunkEditorWidth, 700);
  EXPECT_EQ(plug->mEditorWidth, 813); // the closed editor's size is taken in any case
}

} // namespace
