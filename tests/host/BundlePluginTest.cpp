#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/host/BundleFixture.h"
#include "tools/host/AudioBuffers.h"
#include "tools/host/Utf16.h"

namespace
{

using namespace Steinberg;
using kmhost::AudioBuffers;
using Kind = kmhost::ComponentHandler::Kind;

TEST_F(BundleTest, ParameterInfoAndTexts)
{
  auto instance = NewInstance();
  const auto params = instance->Parameters();
  ASSERT_EQ(params.size(), 12u);
  const char* names[] = {"Bypass", "Range", "Group",       "Weight", "Priority",        "Ride",
                         "Target", "Input", "Voice Floor", "Output", "Auto Noise Floor"};
  for (int i = 0; i < 11; ++i)
  {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(params[static_cast<size_t>(i)].id, static_cast<Vst::ParamID>(i));
    EXPECT_EQ(kmhost::ToUtf8(params[static_cast<size_t>(i)].title, 128), names[i]);
  }
  const Vst::ParameterInfo& hostBypass = params[11];
  EXPECT_EQ(hostBypass.id, 65536u);
  EXPECT_EQ(kmhost::ToUtf8(hostBypass.title, 128), "Bypass");
  EXPECT_TRUE(hostBypass.flags & Vst::ParameterInfo::kIsBypass);
  EXPECT_EQ(params[2].stepCount, 3);
  EXPECT_TRUE(params[2].flags & Vst::ParameterInfo::kIsList);
  EXPECT_EQ(params[1].stepCount, 0);
  EXPECT_DOUBLE_EQ(params[1].defaultNormalizedValue, 10.0 / 30.0);
  EXPECT_EQ(kmhost::ToUtf8(params[1].units, 128), "dB");

  EXPECT_EQ(instance->ParamText(65536, 1.0), "on");
  EXPECT_EQ(instance->ParamText(65536, 0.0), "off");
  EXPECT_EQ(instance->ParamText(2, 1.0), "D");
  EXPECT_EQ(instance->ParamText(9, 0.5), "0.0 dB");
  EXPECT_EQ(instance->ParamText(9, 1.0), "+24.0 dB");
  EXPECT_EQ(instance->ParamText(8, 0.0), "-80.0");
  EXPECT_EQ(instance->ParamFromText(6, "-33"), 0.5);
  EXPECT_EQ(instance->ParamFromText(2, "C"), 2.0 / 3.0);
  EXPECT_FALSE(instance->ParamFromText(6, "loud"));
  EXPECT_EQ(instance->NormalizedToPlain(8, 0.5), -40.0);
  EXPECT_EQ(instance->PlainToNormalized(1, 15.0), 0.5);
  EXPECT_EQ(instance->ParamNormalized(6), 40.0 / 54.0);
  EXPECT_FALSE(instance->ParamText(11, 0.0));
}

// A host shows the text of a value before it sends it (an automation point, a drag): the text must
// be that of the value the parameter takes, stepped and clamped, for every parameter. The grid has
// points on both sides of every half step; 0.205 is Range's 6.15 and 0.515625 Voice Floor's -38.75.
TEST_F(BundleTest, TheTextOfANormalisedValueIsTheTextOfTheValueItSets)
{
  auto instance = NewInstance();
  std::vector<double> grid;
  for (int i = 0; i <= 1000; ++i)
    grid.push_back(i / 1000.0);
  for (int i = 0; i <= 1024; ++i)
    grid.push_back(i / 1024.0);
  grid.insert(grid.end(), {1e-12, 1.0 - 1e-12});
  for (const Vst::ParameterInfo& info : instance->Parameters())
  {
    for (double normalized : grid)
    {
      SCOPED_TRACE(testing::Message() << kmhost::ToUtf8(info.title, 128) << " at " << normalized);
      const std::optional<std::string> text = instance->ParamText(info.id, normalized);
      ASSERT_TRUE(text);
      ASSERT_EQ(instance->SetParamNormalized(info.id, normalized), kResultOk);
      EXPECT_EQ(*text, instance->ParamText(info.id, *instance->ParamNormalized(info.id)));
    }
  }
}

TEST_F(BundleTest, StateRoundTripThroughTheHost)
{
  auto writer = NewInstance();
  ASSERT_EQ(writer->SetParamNormalized(1, 0.5), kResultOk);     // Range 15
  ASSERT_EQ(writer->SetParamNormalized(2, 1.0), kResultOk);     // Group D
  ASSERT_EQ(writer->SetParamNormalized(65536, 1.0), kResultOk); // host bypass on
  std::vector<uint8_t> state;
  ASSERT_EQ(writer->GetState(state), kResultOk);
  ASSERT_EQ(state.size(), 132u); // the record with an empty name, and the framework's bypass copy
  int32_t magic = 0, bypassCopy = 0;
  std::memcpy(&magic, state.data(), 4);
  std::memcpy(&bypassCopy, state.data() + 128, 4);
  EXPECT_EQ(magic, 0x51565331);
  EXPECT_EQ(bypassCopy, 1);

  auto reader = NewInstance();
  ASSERT_EQ(reader->SetState(state), kResultOk);
  EXPECT_DOUBLE_EQ(*reader->ParamNormalized(1), 0.5);
  EXPECT_DOUBLE_EQ(*reader->ParamNormalized(2), 1.0);
  EXPECT_EQ(*reader->ParamNormalized(65536), 1.0);
  EXPECT_GE(reader->Handler().Count(kmhost::ComponentHandler::Kind::kRestart), 1);
}

TEST_F(BundleTest, DamagedStatesChangeNothingOnlyAPlainListIsReadAsOne)
{
  auto instance = NewInstance();
  ASSERT_EQ(instance->SetParamNormalized(1, 0.5), kResultOk);     // Range 15
  ASSERT_EQ(instance->SetParamNormalized(65536, 1.0), kResultOk); // host bypass on
  std::vector<uint8_t> good;
  ASSERT_EQ(instance->GetState(good), kResultOk);
  const auto params = instance->Parameters();
  const auto shown = [&]
  {
    std::vector<double> values;
    for (const auto& param : params)
      values.push_back(*instance->ParamNormalized(param.id));
    return values;
  };
  const std::vector<double> before = shown();
  instance->Handler().Clear();

  // The framework's plain list of eleven doubles and its bypass word.
  const auto plainList = [](std::vector<double> values, int32_t bypass)
  {
    std::vector<uint8_t> bytes(values.size() * 8 + 4, 0);
    std::memcpy(bytes.data(), values.data(), values.size() * 8);
    std::memcpy(bytes.data() + values.size() * 8, &bypass, 4);
    return bytes;
  };
  const std::vector<double> plain = {0, 15, 1, 2, 0, 3, -33, -3, -60, 2, 0};
  std::vector<double> groupBetweenLetters = plain;
  groupBetweenLetters[2] = 1.5;

  // Cut inside the values, empty, a record whose Range is not a number, one with a bit of its magic
  // flipped, and plain lists with a value or a bypass word their parameter cannot hold: refused,
  // nothing moves, the host bypass included.
  std::vector<uint8_t> poisoned = good;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::memcpy(poisoned.data() + 36 + 8, &nan, 8);
  std::vector<uint8_t> magicFlipped = good;
  magicFlipped[3] ^= 0x40;
  for (const auto& bytes : {std::vector<uint8_t>(good.begin(), good.begin() + 60), std::vector<uint8_t>{},
                            poisoned, magicFlipped, plainList(plain, 2), plainList(groupBetweenLetters, 0)})
    EXPECT_EQ(instance->SetState(bytes), kResultFalse);
  EXPECT_EQ(shown(), before);
  EXPECT_TRUE(instance->Handler().Events().empty());

  ASSERT_EQ(instance->SetState(plainList(plain, 0)), kResultOk);
  EXPECT_DOUBLE_EQ(*instance->ParamNormalized(2), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(*instance->ParamNormalized(6), 0.5);
  EXPECT_EQ(*instance->ParamNormalized(65536), 0.0);
}

// A block of a ramp through one instance: with the plug-in passing audio through, out equals in.
template <typename Sample>
void ExpectPassThrough(kmhost::Instance& instance, int channels, int frames)
{
  AudioBuffers<Sample> in(channels, frames);
  AudioBuffers<Sample> out(channels, frames);
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i)
      in.Channel(c)[i] = static_cast<Sample>(0.001 * i - 0.3 * c);
  ASSERT_EQ(instance.Process(in.Channels(), channels, out.Channels(), channels, frames), kResultOk);
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i)
      ASSERT_EQ(out.Channel(c)[i], in.Channel(c)[i]) << "channel " << c << " frame " << i;
}

TEST_F(BundleTest, PassesAudioThroughIn32And64BitMonoAndStereo)
{
  for (int channels : {1, 2})
  {
    for (Vst::SymbolicSampleSizes size : {Vst::kSample32, Vst::kSample64})
    {
      SCOPED_TRACE(testing::Message()
                   << channels << " channels, " << (size == Vst::kSample32 ? 32 : 64) << " bit");
      auto instance = NewInstance();
      ASSERT_EQ(instance->Start(channels, 48000.0, 512, size), kResultOk);
      if (size == Vst::kSample32)
      {
        ExpectPassThrough<float>(*instance, channels, 512);
        ExpectPassThrough<float>(*instance, channels, 1);
        ExpectPassThrough<float>(*instance, channels, 1300); // longer than prepared
      }
      else
      {
        ExpectPassThrough<double>(*instance, channels, 512);
        ExpectPassThrough<double>(*instance, channels, 7);
      }
      AudioBuffers<float> none(channels, 0);
      EXPECT_EQ(instance->Process(none.Channels(), channels, none.Channels(), channels, 0), kResultOk);
    }
  }
}

TEST_F(BundleTest, BusArrangementsAreMonoOrStereoInEqualsOut)
{
  auto instance = NewInstance();
  EXPECT_EQ(instance->SetBusArrangements(1, 1), kResultTrue);
  EXPECT_EQ(instance->SetBusArrangements(2, 2), kResultTrue);
  EXPECT_NE(instance->SetBusArrangements(1, 2), kResultTrue);
  EXPECT_EQ(instance->Processor()->canProcessSampleSize(Vst::kSample64), kResultTrue);
}

// Silence is judged on the whole block: one sample that is not zero, wherever it lies in the block,
// makes its channel not silent. Processed and through the host's bypass alike.
template <typename Sample>
void ExpectSilenceFlagsOfWholeBlocks(kmhost::Instance& instance, int frames)
{
  AudioBuffers<Sample> in(2, frames), out(2, frames);
  const auto flags = [&](const kmhost::ProcessOptions& options = {})
  {
    EXPECT_EQ(instance.Process(in.Channels(), 2, out.Channels(), 2, frames, options), kResultOk);
    return instance.OutputSilenceFlags();
  };
  kmhost::ProcessOptions noInput;
  noInput.inputBus = kmhost::InputBus::kAbsent;
  for (const double hostBypass : {0.0, 1.0})
  {
    SCOPED_TRACE(hostBypass == 0.0 ? "processed" : "host bypass");
    instance.InputChanges().Add(65536, 0, hostBypass);
    in.Fill(Sample(0));
    EXPECT_EQ(flags(), 3u);
    for (const int sounding : {0, 1})
      for (const int at : {0, frames / 2, frames - 1})
      {
        SCOPED_TRACE(testing::Message() << "one sample in channel " << sounding << " at " << at);
        in.Fill(Sample(0));
        in.Channel(sounding)[at] = Sample(0.25);
        EXPECT_EQ(flags(), sounding == 0 ? 2u : 1u);
      }
    in.Fill(Sample(0.25));
    EXPECT_EQ(flags(), 0u);
    EXPECT_EQ(flags(noInput), 3u);
  }
}

TEST_F(BundleTest, SilenceFlagsMarkEveryOutputChannelLeftSilent)
{
  constexpr int kFrames = 64;
  for (const Vst::SymbolicSampleSizes size : {Vst::kSample32, Vst::kSample64})
  {
    SCOPED_TRACE(size == Vst::kSample32 ? "32 bit" : "64 bit");
    auto instance = NewInstance();
    ASSERT_EQ(instance->Start(2, 48000.0, kFrames, size), kResultOk);
    if (size == Vst::kSample32)
      ExpectSilenceFlagsOfWholeBlocks<float>(*instance, kFrames);
    else
      ExpectSilenceFlagsOfWholeBlocks<double>(*instance, kFrames);
  }
}

TEST_F(BundleTest, NoInputGivesSilenceAndHostBypassPassesInput)
{
  auto instance = NewInstance();
  ASSERT_EQ(instance->Start(2, 48000.0, 64, Vst::kSample32), kResultOk);
  AudioBuffers<float> in(2, 64), out(2, 64);
  in.Fill(0.25f);
  out.Fill(9.f);
  kmhost::ProcessOptions noInput;
  noInput.inputBus = kmhost::InputBus::kAbsent;
  ASSERT_EQ(instance->Process(in.Channels(), 2, out.Channels(), 2, 64, noInput), kResultOk);
  EXPECT_EQ(out.Channel(1)[10], 0.f);

  instance->InputChanges().Add(65536, 0, 1.0);
  ASSERT_EQ(instance->Process(in.Channels(), 2, out.Channels(), 2, 64), kResultOk);
  EXPECT_EQ(out.Channel(0)[63], 0.25f);
  EXPECT_EQ(*instance->ParamNormalized(65536), 1.0);
}

// On/off and list parameters hold steps only; whatever value a host sets, it hears which step was
// taken, so that its view and the plug-in's saved state agree.
TEST_F(BundleTest, SteppedParametersTakeTheNearestStepAndTheHostHearsIt)
{
  struct Case
  {
    const char* name;
    Vst::ParamID id;
    double offStep; // what a host may send
    double step;    // the step taken
  };
  const Case cases[] = {
      {"Bypass", 0, 0.389218, 0.0}, {"Group", 2, 0.389218, 1.0 / 3.0},   {"Group, near D", 2, 0.9, 1.0},
      {"Priority", 4, 0.61, 1.0},   {"Auto Noise Floor", 10, 0.49, 0.0}, {"host bypass", 65536, 0.7, 1.0},
  };
  auto instance = NewInstance();
  ASSERT_EQ(instance->Start(1, 48000.0, 64, Vst::kSample32), kResultOk);
  AudioBuffers<float> in(1, 64), out(1, 64);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // From the host's controller side: it is asked to read the values again.
    instance->Handler().Clear();
    ASSERT_EQ(instance->SetParamNormalized(c.id, c.offStep), kResultOk);
    EXPECT_EQ(*instance->ParamNormalized(c.id), c.step);
    EXPECT_EQ(instance->Handler().Count(Kind::kRestart), 1);
    // A step itself, also as the nearest float, is no news.
    instance->Handler().Clear();
    ASSERT_EQ(instance->SetParamNormalized(c.id, static_cast<float>(c.step)), kResultOk);
    EXPECT_TRUE(instance->Handler().Events().empty());

    // From the process call's queue: the step comes back in the output changes, at the same offset.
    instance->InputChanges().Add(c.id, 5, c.offStep);
    ASSERT_EQ(instance->Process(in.Channels(), 1, out.Channels(), 1, 64), kResultOk);
    EXPECT_EQ(*instance->ParamNormalized(c.id), c.step);
    kmhost::ParamValueQueue* taken = instance->OutputChanges().Find(c.id);
    ASSERT_TRUE(taken);
    int32 offset = -1;
    double value = -1.0;
    ASSERT_EQ(taken->getPointCount(), 1);
    ASSERT_EQ(taken->getPoint(0, offset, value), kResultOk);
    EXPECT_EQ(offset, 5);
    EXPECT_EQ(value, c.step);
    instance->InputChanges().Add(c.id, 0, c.step);
    ASSERT_EQ(instance->Process(in.Channels(), 1, out.Channels(), 1, 64), kResultOk);
    EXPECT_FALSE(instance->OutputChanges().Find(c.id));
  }

  // What the host reads back is what a saved state brings back.
  for (const Case& c : cases)
    ASSERT_EQ(instance->SetParamNormalized(c.id, c.offStep), kResultOk);
  std::vector<double> shown;
  for (const Case& c : cases)
    shown.push_back(*instance->ParamNormalized(c.id));
  std::vector<uint8_t> state;
  ASSERT_EQ(instance->GetState(state), kResultOk);
  for (const Case& c : cases)
    ASSERT_EQ(instance->SetParamNormalized(c.id, 1.0 - c.step), kResultOk);
  ASSERT_EQ(instance->SetState(state), kResultOk);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(*instance->ParamNormalized(cases[i].id), shown[i]) << cases[i].name;
}

} // namespace
