#pragma once
// Senders carry meter data from the audio thread to the editor through a wait-free queue. The audio
// thread feeds ProcessBlock; the user-interface thread calls TransmitData, which hands every record,
// oldest first, to the editor as a control message.

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/iplug/IEditorDelegate.h"
#include "framework/iplug/IPlugQueue.h"

namespace iplug
{

struct PeakAvg
{
  float peak = 0.f;
  float average = 0.f;
};

// One record: the control it is for, then one peak/average pair per channel from chanOffset.
template <int MAXNC = 1>
struct ISenderData
{
  int ctrlTag = kNoTag;
  int nChans = MAXNC;
  int chanOffset = 0;
  std::array<PeakAvg, MAXNC> vals{};
};
static_assert(sizeof(ISenderData<1>) == 20, "editors read a one-channel record as 20 bytes");

template <int MAXNC = 1, int QUEUE_SIZE = 64>
class ISender
{
public:
  using Data = ISenderData<MAXNC>;

  // User-interface thread.
  void TransmitData(IEditorDelegate& dlg)
  {
    Data data;
    while (mQueue.Pop(data))
      dlg.SendControlMsgFromDelegate(data.ctrlTag, kUpdateMessage, static_cast<int>(sizeof(data)), &data);
  }

protected:
  // Audio thread.
  void PushData(const Data& data) noexcept { mQueue.Push(data); }

private:
  IPlugQueue<Data, QUEUE_SIZE> mQueue;
};

// Windowed level and held peak of up to MAXNC channels. Every window of windowSizeMs gives one
// record: the average (RMS or mean absolute value) smoothed with separate attack and decay, and
// the window's peak held for peakHoldTimeMs before it decays. Records below the threshold are sent
// only once, so the meter comes to rest at silence without flooding the queue.
template <int MAXNC = 1, int QUEUE_SIZE = 64>
class IPeakAvgSender : public ISender<MAXNC, QUEUE_SIZE>
{
public:
  explicit IPeakAvgSender(double minThresholdDb = -90.0, bool rmsMode = true, float windowSizeMs = 5.f,
                          float attackTimeMs = 1.f, float decayTimeMs = 100.f, float peakHoldTimeMs = 500.f)
      : mThreshold(static_cast<float>(std::pow(10.0, minThresholdDb / 20.0))), mRmsMode(rmsMode),
        mWindowSizeMs(windowSizeMs), mAttackTimeMs(attackTimeMs), mDecayTimeMs(decayTimeMs),
        mPeakHoldTimeMs(peakHoldTimeMs)
  {
    Reset(48000.0);
  }

  // Not on the audio thread while it processes.
  void Reset(double sampleRate)
  {
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    mWindowSize = std::max(1, static_cast<int>(std::lround(fs * mWindowSizeMs / 1000.0)));
    mHoldSamples = static_cast<int>(std::lround(fs * mPeakHoldTimeMs / 1000.0));
    const double windowSeconds = mWindowSize / fs;
    mAttackCoeff =
        static_cast<float>(1.0 - std::exp(-windowSeconds * 1000.0 / std::max(1e-3f, mAttackTimeMs)));
    mDecayCoeff = static_cast<float>(1.0 - std::exp(-windowSeconds * 1000.0 / std::max(1e-3f, mDecayTimeMs)));
    mCount = 0;
    mWasAbove = false;
    mChannels = {};
  }

  // Audio thread, wait-free.
  void ProcessBlock(double** inputs, int nFrames, int ctrlTag, int nChans = MAXNC,
                    int chanOffset = 0) noexcept
  {
    if (!inputs || nFrames <= 0) return;
    nChans = std::clamp(nChans, 0, MAXNC);
    for (int i = 0; i < nFrames; ++i)
    {
      for (int c = 0; c < nChans; ++c)
      {
        Channel& ch = mChannels[static_cast<size_t>(c)];
        const double x = inputs[c] ? inputs[c][i] : 0.0;
        const float magnitude = std::isfinite(x) ? static_cast<float>(std::fabs(x)) : 0.f;
        ch.sum += mRmsMode ? magnitude * magnitude : magnitude;
        ch.windowPeak = std::max(ch.windowPeak, magnitude);
      }
      if (++mCount >= mWindowSize) EndWindow(ctrlTag, nChans, chanOffset);
    }
  }

private:
  struct Channel
  {
    float sum = 0.f;
    float windowPeak = 0.f;
    float envelope = 0.f;
    float heldPeak = 0.f;
    int holdLeft = 0;
  };

  void EndWindow(int ctrlTag, int nChans, int chanOffset) noexcept
  {
    typename ISender<MAXNC, QUEUE_SIZE>::Data data;
    data.ctrlTag = ctrlTag;
    data.nChans = nChans;
    data.chanOffset = chanOffset;
    bool above = false;
    for (int c = 0; c < nChans; ++c)
    {
      Channel& ch = mChannels[static_cast<size_t>(c)];
      const float mean = ch.sum / static_cast<float>(mCount);
      const float average = mRmsMode ? std::sqrt(mean) : mean;
      ch.envelope += (average - ch.envelope) * (average > ch.envelope ? mAttackCoeff : mDecayCoeff);
      if (ch.windowPeak >= ch.heldPeak)
      {
        ch.heldPeak = ch.windowPeak;
        ch.holdLeft = mHoldSamples;
      }
      else if ((ch.holdLeft -= mCount) <= 0)
      {
        ch.heldPeak += (ch.windowPeak - ch.heldPeak) * mDecayCoeff;
      }
      data.vals[static_cast<size_t>(c)] = {ch.heldPeak, ch.envelope};
      above = above || ch.envelope > mThreshold || ch.heldPeak > mThreshold;
      ch.sum = 0.f;
      ch.windowPeak = 0.f;
    }
    mCount = 0;
    if (above || mWasAbove) this->PushData(data);
    mWasAbove = above;
  }

  float mThreshold;
  bool mRmsMode;
  float mWindowSizeMs;
  float mAttackTimeMs;
  float mDecayTimeMs;
  float mPeakHoldTimeMs;
  int mWindowSize = 1;
  int mHoldSamples = 0;
  float mAttackCoeff = 1.f;
  float mDecayCoeff = 1.f;
  int mCount = 0;
  bool mWasAbove = false;
  std::array<Channel, MAXNC> mChannels{};
};

} // namespace iplug
