// The input meter's feed from the audio thread: the RMS across the channels of every frame, in
// chunks that never change what the meter gets, and nothing before a sample rate or ahead of time.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/plugin/PluginFixture.h"

namespace
{

using namespace Steinberg;

// One meter record as the editor reads it.
struct Reading
{
  int ctrlTag;
  float peak, average;
  bool operator==(const Reading&) const = default;
};

// Takes the meter records that the editor would get.
class MeterRecords : public iplug::IEditorDelegate
{
public:
  MeterRecords() : IEditorDelegate(0) {}
  void BeginInformHostOfParamChangeFromUI(int) override {}
  void EndInformHostOfParamChangeFromUI(int) override {}
  void SendControlMsgFromDelegate(int, int, int dataSize, const void* data) override
  {
    ASSERT_EQ(dataSize, static_cast<int>(sizeof(iplug::ISenderData<1>)));
    iplug::ISenderData<1> record;
    std::memcpy(&record, data, sizeof record);
    ASSERT_EQ(record.nChans, 1);
    readings.push_back({record.ctrlTag, record.vals[0].peak, record.vals[0].average});
  }
  std::vector<Reading> readings;
};

std::vector<Reading> Drain(KestrovanMixer& plug)
{
  MeterRecords editor;
  Inside(plug).mMeterSender.TransmitData(editor);
  return editor.readings;
}

tresult SetUpProcessing(KestrovanMixer& plug, double sampleRate)
{
  Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample64, 1024, sampleRate};
  return plug.setupProcessing(setup);
}

// One stereo 64-bit process call in the given mode.
void Process(KestrovanMixer& plug, std::vector<double> left, std::vector<double> right,
             Vst::ProcessModes mode)
{
  std::vector<double> outLeft(left.size()), outRight(right.size());
  double* in[] = {left.data(), right.data()};
  double* out[] = {outLeft.data(), outRight.data()};
  Vst::AudioBusBuffers inBus, outBus;
  inBus.numChannels = outBus.numChannels = 2;
  inBus.channelBuffers64 = in;
  outBus.channelBuffers64 = out;
  Vst::ProcessData data;
  data.processMode = mode;
  data.symbolicSampleSize = Vst::kSample64;
  data.numSamples = static_cast<int32>(left.size());
  data.numInputs = data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  ASSERT_EQ(plug.process(data), kResultOk);
}

TEST(InputMeter, RmsAcrossTheChannelsOfEveryFrameWhateverTheBlockSize)
{
  constexpr int kFrames = 4000;
  std::vector<double> left(kFrames), right(kFrames);
  for (int i = 0; i < kFrames; ++i)
  {
    left[static_cast<size_t>(i)] = 0.6 * std::sin(0.01 * i);
    right[static_cast<size_t>(i)] = 0.8 * std::cos(0.003 * i);
  }
  // The meter's own reading of the frames' RMS across both channels, fed whole.
  iplug::IPeakAvgSender<1, 64> reference;
  reference.Reset(48000.0);
  std::vector<double> rms(kFrames);
  for (int i = 0; i < kFrames; ++i)
  {
    const double l = left[static_cast<size_t>(i)], r = right[static_cast<size_t>(i)];
    rms[static_cast<size_t>(i)] = std::sqrt((l * l + r * r) / 2);
  }
  double* rmsChannel[] = {rms.data()};
  reference.ProcessBlock(rmsChannel, kFrames, 2);
  MeterRecords expected;
  reference.TransmitData(expected);
  ASSERT_GT(expected.readings.size(), 10u);

  for (int block : {kFrames, 1000, 256, 7})
  {
    SCOPED_TRACE(block);
    auto plug = MakePlug();
    ASSERT_EQ(SetUpProcessing(*plug, 48000.0), kResultOk);
    for (int start = 0; start < kFrames; start += block)
    {
      double* channels[] = {left.data() + start, right.data() + start};
      plug->SendInputMeter(channels, 2, std::min(block, kFrames - start));
    }
    EXPECT_EQ(Drain(*plug), expected.readings);
  }
}

TEST(InputMeter, NothingBeforeASampleRateNorForBlocksProcessedAheadOfTime)
{
  std::vector<double> loud(480, 0.5);
  auto plug = MakePlug();
  double* channels[] = {loud.data(), loud.data()};
  plug->SendInputMeter(channels, 2, 480);
  EXPECT_TRUE(Drain(*plug).empty());

  ASSERT_EQ(SetUpProcessing(*plug, 48000.0), kResultOk);
  Process(*plug, loud, loud, Vst::kPrefetch);
  EXPECT_TRUE(Drain(*plug).empty());
  Process(*plug, loud, loud, Vst::kRealtime);
  EXPECT_EQ(Drain(*plug).size(), 2u); // two 5 ms windows
}

} // namespace
