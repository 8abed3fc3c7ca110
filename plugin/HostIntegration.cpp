// The plug-in's work with its host on the user-interface thread: REAPER's track functions, the VST3
// channel context, the idle tick and the adoption of the group's agreed settings.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "dsp/GroupTable.h"
#include "dsp/TrackLabel.h"
#include "framework/vst3/IReaperHostApplication.h"
#include "plugin/KestrovanMixer.h"

using namespace iplug;

namespace kestrovanmixer::plugin
{

namespace
{

// A host's number as an integer by truncation; NaN and values beyond the range cannot become
// undefined behaviour.
int TruncateToInt(double value)
{
  if (!(value == value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// REAPER's name read takes no buffer size: give it far more room than any track name needs.
constexpr size_t kReaperNameBufferBytes = 8192;

} // namespace

Steinberg::tresult PLUGIN_API KestrovanMixer::initialize(Steinberg::FUnknown* context)
{
  void* reaperHost = nullptr;
  if (!mReaperHost && context &&
      context->queryInterface(IReaperHostApplication::iid, &reaperHost) == Steinberg::kResultOk && reaperHost)
  {
    mReaperHost = static_cast<IReaperHostApplication*>(reaperHost);
    mGetSetMediaTrackInfo_String = reinterpret_cast<reaper::GetSetMediaTrackInfo_String>(
        mReaperHost->getReaperApi("GetSetMediaTrackInfo_String"));
    mGetMediaTrackInfo_Value = reinterpret_cast<reaper::GetMediaTrackInfo_Value>(
        mReaperHost->getReaperApi("GetMediaTrackInfo_Value"));
    mColorFromNative =
        reinterpret_cast<reaper::ColorFromNative>(mReaperHost->getReaperApi("ColorFromNative"));
    mSetMediaTrackInfo_Value = reinterpret_cast<reaper::SetMediaTrackInfo_Value>(
        mReaperHost->getReaperApi("SetMediaTrackInfo_Value"));
    mGetSetMediaTrackInfo =
        reinterpret_cast<reaper::GetSetMediaTrackInfo>(mReaperHost->getReaperApi("GetSetMediaTrackInfo"));
  }
  return IPlugVST3::initialize(context);
}

MediaTrack* KestrovanMixer::ReaperTrack() const
{
  return mReaperHost ? static_cast<MediaTrack*>(mReaperHost->getReaperParent(1)) : nullptr;
}

std::optional<int32_t> KestrovanMixer::HostTrackColour() const
{
  if (mReaperHost && mGetMediaTrackInfo_Value && mColorFromNative)
  {
    if (MediaTrack* track = ReaperTrack())
    {
      const int native = TruncateToInt(mGetMediaTrackInfo_Value(track, "I_CUSTOMCOLOR"));
      if (native & 0x1000000)
      {
        int red = 0, green = 0, blue = 0;
        mColorFromNative(native & 0xFFFFFF, &red, &green, &blue);
        return red * 65536 + green * 256 + blue;
      }
    }
  }
  const unsigned channelColour = GetChannelContext().color;
  if (channelColour != 0 && (channelColour >> 24) != 0) return static_cast<int32_t>(channelColour & 0xFFFFFF);
  return std::nullopt;
}

void KestrovanMixer::UpdateReaperTrackFlags()
{
  if (mReaperFlagsState != ReaperFlagsStep::kPending) return;
  if (!mReaperHost || !mGetMediaTrackInfo_Value || !mSetMediaTrackInfo_Value)
  {
    mReaperFlagsState = ReaperFlagsStep::kNoReaper;
    return;
  }
  MediaTrack* track = ReaperTrack();
  if (!track) return;
  // The group must run in time: no anticipative processing on the track.
  const int flags = TruncateToInt(mGetMediaTrackInfo_Value(track, "I_PERFFLAGS"));
  if (flags & reaper::kPerfFlagNoAnticipation)
  {
    mReaperFlagsState = ReaperFlagsStep::kFoundSet;
    return;
  }
  mSetMediaTrackInfo_Value(track, "I_PERFFLAGS",
                           static_cast<double>(flags | reaper::kPerfFlagNoAnticipation));
  mReaperFlagsState = ReaperFlagsStep::kSetHere;
}

void KestrovanMixer::OnIdle()
{
  // REAPER's functions serve its own threads alone: a tick on the framework's timer thread skips the
  // steps that call them and keeps what they found last. Without REAPER those steps read only the
  // channel context the host gave.
  const bool mayCallReaper = !mReaperHost || OnHostThread();
  if (mayCallReaper)
  {
    UpdateReaperTrackFlags();
    if (mReaperHost && mGetSetMediaTrackInfo)
    {
      if (MediaTrack* track = ReaperTrack())
        mProjectKey.store(reinterpret_cast<uintptr_t>(mGetSetMediaTrackInfo(track, "P_PROJECT", nullptr)),
                          std::memory_order_relaxed);
    }
  }

  ApplyGroupSettings();
  if (mayCallReaper) PublishTrackLabel();
  if (const IEditorView* view = GetUI()) mScreenScale = view->GetPlatformWindowScale();

  if (mayCallReaper && mAccentIndex.load() == kestrovanmixer::plugin::kDawColorAccent)
  {
    const int32_t hostColour = HostTrackColour().value_or(-1);
    if (hostColour != mHostColor)
    {
      mHostColor = hostColour;
      mAccentChanged.store(true);
    }
  }
  // Without an editor a colour change has nothing to rebuild; the next opening uses the new colour.
  if (mAccentChanged.exchange(false)) RebuildEditor();

  if (mayCallReaper)
  {
    WDL_String label;
    GetHostTrackLabel(label);
    if (!(label == mTrackLabel))
    {
      mTrackLabel = label;
      ShowTitle();
    }
  }

  RunDeferredPresetSave();
  const bool wasModified = mPresetModified;
  UpdatePresetModified();
  // The preset bar shows the modified state: redraw the editor when it has just come.
  if (mPresetModified && !wasModified && GetUI()) GetUI()->SetAllControlsDirty();
  RefreshEditor();
  ShowStatusLine();
}

void KestrovanMixer::ApplyGroupSettings()
{
  mLinkedSettings.LapseOwedValues();
  for (const int paramIdx : {kParamRange, kParamRide, kParamTarget})
    mLinkedSettings.RepairRecord(LinkedSettings::IndexOf(paramIdx), GetParam(paramIdx)->Value());
  const std::optional<LinkedSettings::Standing> standing = mLinkedSettings.StandingAgreement();
  if (!standing) return;
  mLinkedSettings.Follow(*standing);
  for (const int paramIdx : {kParamRange, kParamRide, kParamTarget})
  {
    IParam* param = GetParam(paramIdx);
    const int index = LinkedSettings::IndexOf(paramIdx);
    const double value = param->Constrain(standing->agreed.values[static_cast<size_t>(index)]);
    // Set here, not through OnParamChange: taking the group's value over is no change of this member's.
    if (!mLinkedSettings.TakeOver(index, value, *param, *standing)) continue;
    const double normalized = std::clamp(param->ToNormalized(value), 0.0, 1.0);
    BeginInformHostOfParamChange(paramIdx);
    InformHostOfParamChange(paramIdx, normalized);
    EndInformHostOfParamChange(paramIdx);
    SendParameterValueFromDelegate(paramIdx, normalized, true);
  }
}

void KestrovanMixer::PublishTrackLabel()
{
  if (mGroupSlot < 0) return;
  WDL_String label;
  GetHostTrackLabel(label);
  kestrovanmixer::dsp::TrackColour colour;
  if (const std::optional<int32_t> rgb = HostTrackColour())
    colour = {true, static_cast<uint8_t>(*rgb >> 16), static_cast<uint8_t>(*rgb >> 8),
              static_cast<uint8_t>(*rgb)};
  kestrovanmixer::dsp::PublishTrackLabel(kestrovanmixer::dsp::ProcessGroupTable(), mGroupSlot, label.Get(),
                                         colour, mPublishedLabelKey);
}

void KestrovanMixer::GetHostTrackLabel(WDL_String& label) const
{
  label.Clear();
  if (mReaperHost && mGetSetMediaTrackInfo_String && mGetMediaTrackInfo_Value)
  {
    if (MediaTrack* track = ReaperTrack())
    {
      std::string name(kReaperNameBufferBytes, '\0');
      if (mGetSetMediaTrackInfo_String(track, "P_NAME", name.data(), false))
      {
        name.back() = '\0';
        const int number = TruncateToInt(mGetMediaTrackInfo_Value(track, "IP_TRACKNUMBER"));
        if (name[0] == '\0')
          label.SetFormatted(32, "#%d", number);
        else
          label.SetFormatted(560, "#%d: %s", number, name.c_str());
        return;
      }
    }
  }
  const HostChannelInfo channel = GetChannelContext();
  if (!channel.name.empty()) label.SetFormatted(560, "#%d: %s", channel.index, channel.name.c_str());
}

} // namespace kestrovanmixer::plugin
