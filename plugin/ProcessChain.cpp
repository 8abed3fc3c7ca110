// The audio chain of one instance: input gain, the automatic gain of the group, output gain and the
// guard against non-finite output; and its preparation when the host sets processing up.

#include <algorithm>
#include <cmath>

#include "dsp/CopyInputsToOutputs.h"
#include "dsp/FlushToZeroScope.h"
#include "dsp/GroupShare.h"
#include "dsp/GroupTable.h"
#include "plugin/InputMeter.h"
#include "plugin/KestrovanMixer.h"

using namespace iplug;
using namespace kestrovanmixer::dsp;

namespace kestrovanmixer::plugin
{

int32_t KestrovanMixer::GroupSlotClaim::Claim()
{
  slot = ProcessGroupTable().ClaimSlot();
  return slot;
}

void KestrovanMixer::GroupSlotClaim::Release()
{
  // Setting the slot to -1 makes a second Release do nothing.
  if (slot >= 0) ProcessGroupTable().ReleaseSlot(slot);
  slot = -1;
}

Steinberg::tresult PLUGIN_API KestrovanMixer::process(Steinberg::Vst::ProcessData& data)
{
  // Set before the block runs, so ProcessBlock and OnHostBypassedBlock see this call's mode.
  mPrefetchMode = data.processMode == Steinberg::Vst::kPrefetch;
  return IPlugVST3::process(data);
}

void KestrovanMixer::ProcessBlock(sample** inputs, sample** outputs, int nFrames)
{
  const FlushToZeroScope flushToZero;
  const int nIn = NChannelsConnected(kInput);
  const int nOut = NChannelsConnected(kOutput);
  // Captured before anything writes the outputs.
  mOutputGuard.Capture(inputs, nIn, nFrames);
  CopyInputsToOutputs(inputs, nIn, outputs, nOut, nFrames);

  // Under Bypass the input gain still runs, with 0.0 as its target.
  const bool active = GetParam(kParamBypass)->Value() < 0.5;
  // The linked-settings clock advances on every block, bypassed or prefetched, and in
  // OnHostBypassedBlock too.
  mLinkedSettings.AdvanceClock(nFrames, mSampleRate);
  mInputGain.Process(outputs, nOut, nFrames, active ? GetParam(kParamInput)->Value() : 0.0);
  if (!mPrefetchMode) SendInputMeter(outputs, nOut, nFrames);

  // The core runs only once a group slot is claimed and OnReset has configured it for a sample
  // rate.
  const bool coreRuns = mGroupSlot >= 0 && mCoreSampleRate > 0.0;
  if (coreRuns && mPrefetchMode)
  {
    // In prefetch only the held gain is applied: no settings are prepared, nothing is shown and no
    // agreement is published.
    mCore.ApplyHeldGain(outputs, outputs, nOut, nFrames);
  }
  else if (coreRuns)
  {
    // Settings are prepared before Process, and the agreement is published after it, because
    // Process sets blockAgreement and blockTicked.
    PrepareCoreSettings(active);
    mCore.Process(outputs, outputs, nOut, nFrames, mAudioGroupView);
    mDisplay.ShowCore(mCore, active, mGroupSlot);
    PublishBlockAgreement();
  }
  else if (!mPrefetchMode)
  {
    mDisplay.ShowNoCore();
  }

  if (active)
  {
    mOutputGain.SetTargetDb(GetParam(kParamOutput)->Value());
    mOutputGain.Process(outputs, nOut, nFrames);
  }
  // When the guard had to restore non-finite output, the running core is reset as well.
  if (mOutputGuard.RestoreIfNonFinite(outputs, nOut, nFrames) && coreRuns) mCore.Reset();
}

void KestrovanMixer::OnHostBypassedBlock(int nFrames) noexcept
{
  // The host passes the input through; the member keeps up with its group as under its own Bypass.
  mLinkedSettings.AdvanceClock(nFrames, mSampleRate);
  // Returns after the clock has advanced, so the linked settings still keep time without a
  // configured core.
  if (mGroupSlot < 0 || !(mCoreSampleRate > 0.0) || mPrefetchMode) return;
  PrepareCoreSettings(false);
  mCore.FollowGroup(nFrames, mAudioGroupView);
  PublishBlockAgreement();
}

void KestrovanMixer::PrepareCoreSettings(bool active) noexcept
{
  AutomixSettings& settings = mCore.settings;
  settings.group = GetParam(kParamGroup)->Int();
  settings.projectKey = mProjectKey.load(std::memory_order_relaxed);
  // The callback gives Prepare the group's agreement: counted with this member's own settings when
  // it has them, or from the others alone; no agreement gives nullopt.
  const LinkedSettings::Settings linked = mLinkedSettings.Prepare(
      settings.group, settings.projectKey,
      [&](const LinkedSettings::Settings* own) -> std::optional<LinkedSettings::Settings>
      {
        // The group as the table holds it now: this member counting with `own`, or left out.
        MemberState ownState;
        ownState.group = settings.group;
        ownState.projectKey = settings.projectKey;
        std::optional<SettingsAgreement> group;
        if (own)
        {
          // values holds range, ride and target at indices 0, 1 and 2, here and below.
          ownState.range = own->values[0];
          ownState.ride = own->values[1];
          ownState.target = own->values[2];
          ownState.settingsRevision = own->revision;
          group = AgreedSettings(mAudioGroupView, mGroupSlot, ownState);
        }
        else
        {
          group = OthersAgreedSettings(mAudioGroupView, mGroupSlot, ownState);
        }
        if (!group) return std::nullopt;
        return LinkedSettings::Settings{group->revision, {group->range, group->ride, group->target}};
      });
  settings.settingsRevision = linked.revision;
  settings.range = linked.values[0];
  settings.ride = linked.values[1];
  settings.target = linked.values[2];
  settings.voiceFloorDb = static_cast<float>(GetParam(kParamVoiceFloor)->Value());
  // Switch parameters count as on from 0.5.
  settings.autoNoiseFloor = GetParam(kParamAutoNoiseFloor)->Value() >= 0.5;
  settings.weightDb = static_cast<float>(GetParam(kParamWeight)->Value());
  settings.priority = GetParam(kParamPriority)->Value() >= 0.5;
  settings.active = active;
}

void KestrovanMixer::PublishBlockAgreement() noexcept
{
  // A block that read no table found no agreement.
  const SettingsAgreement& agreed = mCore.blockAgreement;
  // Nothing is published from a block that did not tick.
  if (mCore.blockTicked)
    mLinkedSettings.Publish({agreed.revision, {agreed.range, agreed.ride, agreed.target}});
}

void KestrovanMixer::SendInputMeter(double* const* channels, int nChannels, int nFrames) noexcept
{
  // Also returns before OnReset has given the meter a sample rate.
  if (!(mMeterSampleRate > 0.0) || nChannels <= 0 || nFrames <= 0) return;
  double* scratch[] = {mMeterScratch.data()};
  // Works through the block in pieces of the scratch size: with 256 frames of scratch, 600 frames
  // go as 256, 256 and 88.
  for (int start = 0; start < nFrames; start += static_cast<int>(mMeterScratch.size()))
  {
    const int frames = std::min(static_cast<int>(mMeterScratch.size()), nFrames - start);
    for (int k = 0; k < frames; ++k)
    {
      double sum = 0.0;
      for (int c = 0; c < nChannels; ++c)
        sum += channels[c][start + k] * channels[c][start + k];
      // The RMS across channels for each frame: 0.6 and 0.8 give sqrt(0.5), about 0.707.
      mMeterScratch[static_cast<size_t>(k)] = std::sqrt(sum / nChannels);
    }
    mMeterSender.ProcessBlock(scratch, frames, kestrovanmixer::plugin::kInputMeterTag, 1, 0);
  }
}

void KestrovanMixer::OnReset()
{
  mOutputGuard.Resize(MaxNChannels(kInput), mBlockSize);
  mInputGain.Prepare(mSampleRate);
  // Jumping before Prepare starts the output gain at the parameter's value instead of ramping from
  // an old one.
  mOutputGain.JumpTo(GetParam(kParamOutput)->Value());
  mOutputGain.Prepare(mSampleRate);
  // The meter is reset only when the rate changes.
  if (mSampleRate > 0.0 && mSampleRate != mMeterSampleRate)
  {
    mMeterSender.Reset(mSampleRate);
    mMeterSampleRate = mSampleRate;
  }
  // The core is configured only for a claimed slot and a new rate; its rate is stored last, so
  // ProcessBlock leaves the core out until the group view is attached.
  if (mGroupSlot >= 0 && mSampleRate > 0.0 && mSampleRate != mCoreSampleRate)
  {
    mCore.Configure(mSampleRate, mGroupSlot, AutomixConfig{});
    mAudioGroupView.Attach(ProcessGroupTable(), mCore.periodSeconds, kLivenessWindowSeconds);
    mCoreSampleRate = mSampleRate;
  }
}

} // namespace kestrovanmixer::plugin
