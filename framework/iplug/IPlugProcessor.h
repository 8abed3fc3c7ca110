#pragma once
// The audio side of a plug-in: sample rate, block size, channel connections, the host bypass and
// the per-block call. ProcessBlock runs on the audio thread; OnReset on the thread that sets
// processing up or stops it, never during a block.

#include <atomic>

#include "framework/iplug/Config.h"

namespace iplug
{

using sample = double;

enum ERoute
{
  kInput = 0,
  kOutput = 1
};

class IPlugProcessor
{
public:
  explicit IPlugProcessor(const Config& config);
  virtual ~IPlugProcessor() = default;

  // Audio thread. The input list may be null when no input is connected. Passes audio through by
  // default.
  virtual void ProcessBlock(sample** inputs, sample** outputs, int nFrames);
  // Audio thread: a block of nFrames that the host's bypass passed through instead, for a plug-in that
  // keeps up with something meanwhile. Nothing by default.
  virtual void OnHostBypassedBlock(int /*nFrames*/) noexcept {}
  virtual void OnReset() {}

  double GetSampleRate() const { return mSampleRate; }
  int GetBlockSize() const { return mBlockSize; }
  int GetLatency() const { return mLatency; }
  bool GetBypassed() const { return mBypassed.load(std::memory_order_relaxed); }

  // Channels connected for the present block.
  int NChannelsConnected(ERoute direction) const { return mChannelsConnected[direction]; }
  // The most channels a bus of this plug-in takes, from its channel configurations ("1-1 2-2": 2).
  int MaxNChannels(ERoute direction) const { return mMaxChannels[direction]; }
  // Whether nIn inputs with nOut outputs is one of the plug-in's channel configurations.
  bool LegalIO(int nIn, int nOut) const;

  double mSampleRate = 0.0;
  int mBlockSize = 0;
  // The framework's host bypass: while on, the framework copies input to output itself.
  std::atomic<bool> mBypassed{false};

protected:
  void SetChannelConnections(int nIn, int nOut)
  {
    mChannelsConnected[kInput] = nIn;
    mChannelsConnected[kOutput] = nOut;
  }

private:
  static constexpr int kMaxIOConfigs = 8;
  struct IOConfig
  {
    int nIn;
    int nOut;
  };
  IOConfig mIOConfigs[kMaxIOConfigs] = {};
  int mNIOConfigs = 0;
  int mMaxChannels[2] = {0, 0};
  int mChannelsConnected[2] = {0, 0};
  int mLatency = 0;
};

} // namespace iplug
