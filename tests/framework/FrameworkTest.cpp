/*
 * Tests the framework's non-graphics parts. They cover bounds checks on byte-chunk reads,
 * parameter display, parsing, clamping and normalisation, and the fixed-size queue both alone and
 * across two threads. They also cover the peak and average meter sender, UTF-8 to UTF-16
 * conversion and cutting, and the timer's stop. Each test builds its own objects and shares
 * nothing with the others; the locale test is the only one that changes the process locale, and it
 * sets LC_NUMERIC back to "C".
 */
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "framework/iplug/IByteChunk.h"
#include "framework/iplug/IParam.h"
#include "framework/iplug/IPlugQueue.h"
#include "framework/iplug/ISender.h"
#include "framework/iplug/Timer.h"
#include "framework/vst3/Utf16.h"

namespace
{

using namespace iplug;

TEST(IByteChunk, ReadsCheckBoundsWithoutOverflow)
{
  IByteChunk chunk;
  const int32_t a = 7;
  const double b = 2.5;
  chunk.Put(&a);
  chunk.Put(&b);
  int32_t readA = 0;
  double readB = 0;
  // Get returns the offset just past the value it read: the int32 at 0 ends at 4, and the double
  // at 4 ends at 12, the end of the chunk.
  EXPECT_EQ(chunk.Get(&readA, 0), 4);
  EXPECT_EQ(chunk.Get(&readB, 4), 12);
  EXPECT_EQ(readA, 7);
  EXPECT_EQ(readB, 2.5);
  // A double at offset 5 would need bytes 5 to 12 of a 12-byte chunk, so the read gives -1. A
  // negative offset gives -1 too, and so does an offset near INT_MAX whose end would overflow int.
  EXPECT_EQ(chunk.Get(&readB, 5), -1);
  EXPECT_EQ(chunk.Get(&readA, -1), -1);
  EXPECT_EQ(chunk.Get(&readA, std::numeric_limits<int>::max() - 2), -1);
  char byte = 0;
  EXPECT_EQ(chunk.GetBytes(&byte, -5, 0), -1);
}

TEST(IParam, DisplayAndParsingIgnoreTheProcessLocale)
{
  IParam param;
  param.InitDouble("Gain", 0., -24., 24., 0.1, "dB");
  // This locale writes a comma as its decimal point, and the display must still use a point; if
  // the locale is missing, setlocale returns null and the test runs in the current locale.
  const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  WDL_String text;
  param.GetDisplay(-3.25, false, text);
  EXPECT_STREQ(text.Get(), "-3.2"); // to_chars rounds half to even on the exact binary value
  double value = 0;
  EXPECT_TRUE(param.StringToValue("+6.5", value));
  EXPECT_EQ(value, 6.5);
  EXPECT_FALSE(param.StringToValue("loud", value));
  // A value that rounds to zero shows no minus sign.
  param.GetDisplay(-0.01, false, text);
  EXPECT_STREQ(text.Get(), "0.0");
  if (previous) std::setlocale(LC_NUMERIC, "C");
}

// A number text is clamped to the range before it is stepped: a number too long for a double gives
// the end of the range, not the default that stands in for damaged values.
TEST(IParam, NumberTextsAreClampedThenStepped)
{
  IParam param;
  param.InitDouble("Range", 10., 0., 30., 0.1, "dB");
  const struct
  {
    std::string text;
    double expected;
  } cases[] = {
      {std::string(400, '9'), 30.0}, {"-" + std::string(400, '9'), 0.0}, {"6,15", 6.2}, {"7e3", 7.0}};
  for (const auto& c : cases)
  {
    double value = -1.0;
    EXPECT_TRUE(param.StringToValue(c.text.c_str(), value)) << c.text;
    EXPECT_NEAR(value, c.expected, 1e-9) << c.text;
  }
}

// Numbers are read leniently, whoever typed them, then clamped and stepped.
TEST(IParam, NumberTextsAreReadLenientlyClampedAndStepped)
{
  IParam param;
  param.InitDouble("Target", -20., -60., -6., 0.1, "dB");
  const struct
  {
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      {" -12,5 dB", -12.5},
      {"\xE2\x88\x92"
       "7",
       -7.0},
      {"+3", -6.0},
      {".5", -6.0},
      {"5.", -6.0},
      {"-.5x", -6.0},
      {"- 12", -12.0},
      {"-100", -60.0},
      {"1e3", -6.0},
      {"-33.35", -33.3},
      {"-", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {",", std::nullopt},
      {"-.", std::nullopt},
      {"\xE2\x88\x92", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    // The cases show what is read: a comma works as a decimal point, U+2212 works as a minus, a
    // space may follow the sign, and trailing text such as " dB" or "x" is ignored. ".5" and "5."
    // are read, while "1e3" reads as 1 and clamps to -6, and -33.35 steps to -33.3. Text with no
    // digit, null included, gives no value.
    const std::optional<double> got = param.NumberTextToValue(c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got)
    {
      EXPECT_NEAR(*got, *c.expected, 1e-9);
    }
  }
}

TEST(IParam, NormalisationIsLinearAndClamped)
{
  IParam param;
  param.InitDouble("Target", -20., -60., -6., 0.1, "dB");
  // The midpoint is -33 = (-60 + -6) / 2, so the result is 0.5; a value above the maximum clamps
  // to 1, and NaN maps to 0.
  EXPECT_DOUBLE_EQ(param.ToNormalized(-33.), 0.5);
  EXPECT_EQ(param.ToNormalized(100.), 1.0);
  EXPECT_EQ(param.ToNormalized(std::nan("")), 0.0);
  param.SetNormalized(0.5);
  EXPECT_DOUBLE_EQ(param.Value(), -33.0);
  param.SetNormalized(std::nan(""));
  // -20 is the default given to InitDouble, not the -33 set just before, so a NaN normalised value
  // falls back to the default.
  EXPECT_EQ(param.Value(), -20.0);
  IParam list;
  list.InitEnum("Group", 0, {"A", "B", "C", "D"});
  // Four entries leave three steps between them.
  EXPECT_EQ(list.GetStepCount(), 3);
  double letter = 0;
  EXPECT_TRUE(list.StringToValue("D", letter));
  EXPECT_EQ(letter, 3.0);
}

TEST(IPlugQueue, HandsRecordsOverInOrderAndDropsWhenFull)
{
  IPlugQueue<int, 4> queue;
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(queue.Push(i));
  // The queue holds four items, so a fifth push fails, and the pops that follow show it overwrote
  // nothing.
  EXPECT_FALSE(queue.Push(99));
  int value = -1;
  for (int i = 0; i < 4; ++i)
  {
    ASSERT_TRUE(queue.Pop(value));
    EXPECT_EQ(value, i);
  }
  EXPECT_FALSE(queue.Pop(value));
}

TEST(IPlugQueue, OneProducerOneConsumerAcrossThreads)
{
  struct Record
  {
    uint64_t a, b;
  };
  IPlugQueue<Record, 64> queue;
  // The producer retries a failed push until it succeeds; b = ~a lets the consumer catch a record
  // whose two halves came from different pushes.
  constexpr uint64_t kCount = 200000;
  std::thread producer(
      [&]
      {
        for (uint64_t i = 0; i < kCount;)
          if (queue.Push({i, ~i})) ++i;
      });
  uint64_t expected = 0;
  Record record{};
  while (expected < kCount)
  {
    if (queue.Pop(record))
    {
      ASSERT_EQ(record.a, expected);
      ASSERT_EQ(record.b, ~expected);
      ++expected;
    }
  }
  producer.join();
}

// Records the control messages a sender transmits.
struct RecordingDelegate : IEditorDelegate
{
  RecordingDelegate() : IEditorDelegate(0) {}
  void BeginInformHostOfParamChangeFromUI(int) override {}
  void EndInformHostOfParamChangeFromUI(int) override {}
  void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData) override
  {
    // Each message must carry one single-channel ISenderData under the update tag.
    ASSERT_EQ(dataSize, static_cast<int>(sizeof(ISenderData<1>)));
    ASSERT_EQ(msgTag, kUpdateMessage);
    records.push_back(*static_cast<const ISenderData<1>*>(pData));
    tags.push_back(ctrlTag);
  }
  std::vector<ISenderData<1>> records;
  std::vector<int> tags;
};

TEST(IPeakAvgSender, WindowsOfFiveMillisecondsAndSilenceOnce)
{
  IPeakAvgSender<1, 64> sender;
  sender.Reset(48000.0);
  // At 48 kHz, 240 samples are 5 ms, so 2400 samples make the ten windows and the ten records
  // checked below.
  std::vector<double> block(240 * 10, 0.5); // ten 5 ms windows of a 0.5 DC level
  double* channels[] = {block.data()};
  // The third argument comes back as the control tag 2 that the delegate records.
  sender.ProcessBlock(channels, 2400, 2, 1, 0);
  RecordingDelegate delegate;
  sender.TransmitData(delegate);
  ASSERT_EQ(delegate.records.size(), 10u);
  EXPECT_EQ(delegate.tags[0], 2);
  EXPECT_NEAR(delegate.records.back().vals[0].average, 0.5f, 1e-3);
  EXPECT_FLOAT_EQ(delegate.records.back().vals[0].peak, 0.5f);

  // Silence (and a NaN, read as 0), drained every 20 ms as the editor does: the level falls below
  // the threshold, one record says so, and then nothing more is sent.
  std::vector<double> silence(960, 0.0);
  silence[3] = std::nan("");
  channels[0] = silence.data();
  delegate.records.clear();
  for (int tick = 0; tick < 500; ++tick)
  {
    sender.ProcessBlock(channels, 960, 2, 1, 0);
    // The NaN is cleared after the first block, so only that block carries it; each 960-sample
    // block is 20 ms at 48 kHz.
    silence[3] = 0.0;
    sender.TransmitData(delegate);
  }
  ASSERT_FALSE(delegate.records.empty());
  EXPECT_LT(delegate.records.back().vals[0].average, 3.2e-5f);
  const size_t sent = delegate.records.size();
  sender.ProcessBlock(channels, 960, 2, 1, 0);
  sender.TransmitData(delegate);
  // Once the silence record has gone out, further silent blocks send nothing.
  EXPECT_EQ(delegate.records.size(), sent);
}

TEST(Utf16, ConvertsAndCutsWholeCharacters)
{
  Steinberg::char16 buffer[8];
  // A and é take one unit each, the emoji a surrogate pair of two, and z one: five units, within
  // the eight given.
  Utf8ToUtf16("A\xC3\xA9\xF0\x9F\x8E\xA4z", buffer, 8); // A é 🎤 z
  EXPECT_EQ(Utf16ToUtf8(buffer, 8), "A\xC3\xA9\xF0\x9F\x8E\xA4z");
  Utf8ToUtf16("ab\xF0\x9F\x8E\xA4", buffer, 4); // the surrogate pair does not fit
  // The pair is dropped whole rather than cut in half.
  EXPECT_EQ(Utf16ToUtf8(buffer, 4), "ab");
  Utf8ToUtf16("a\xC3", buffer, 8); // cut inside a character
  // The truncated sequence becomes U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(Utf16ToUtf8(buffer, 8), "a\xEF\xBF\xBD");
  char field[5];
  CopyToCharField("ab\xC3\xA9xyz", field, 4);
  // The four bytes would hold "ab" and é's two bytes but no terminator, so the copy stops before é
  // instead of splitting it.
  EXPECT_STREQ(field, "ab");
}

TEST(Timer, StopReturnsOnlyWhenNoCallbackRuns)
{
  std::atomic<int> calls{0};
  std::atomic<bool> inside{false};
  {
    Timer timer(
        [&]
        {
          inside = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          ++calls;
          inside = false;
        },
        1);
    // Waiting for three calls makes sure the timer is running; the 2 ms sleep in each call makes
    // it likely that Stop lands during one.
    while (calls.load() < 3)
      std::this_thread::yield();
    timer.Stop();
    EXPECT_FALSE(inside.load());
    const int after = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // After Stop no callback is running, and none starts in the next 10 ms.
    EXPECT_EQ(calls.load(), after);
  }
}

} // namespace
