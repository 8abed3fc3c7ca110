#pragma once
// The plug-in: one object per instance on a microphone track. It owns the instance's DSP state, its
// place in the process-wide group table, its preset state and its background services, and it is
// the host's single VST3 component, processor and controller.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dsp/AutomixCore.h"
#include "dsp/DisplayValues.h"
#include "dsp/GroupView.h"
#include "dsp/InputGainStage.h"
#include "dsp/OutputGainStage.h"
#include "dsp/OutputGuard.h"
#include "framework/iplug/ISender.h"
#include "framework/vst3/IPlugVST3.h"
#include "plugin/AccentColors.h"
#include "plugin/EditorHooks.h"
#include "plugin/GroupStrips.h"
#include "plugin/LinkedSettings.h"
#include "plugin/Parameters.h"
#include "plugin/PresetMessages.h"
#include "plugin/ReaperApi.h"
#include "services/PresetFile.h"
#include "services/ServiceWorker.h"
#include "services/UpdateCheck.h"

class IReaperHostApplication;
// The tests' one way inside (tests/plugin/KestrovanMixerProbe.h).
class KestrovanMixerProbe;

namespace kestrovanmixer::plugin
{

class KestrovanMixer final : public iplug::IPlugVST3
{
public:
  explicit KestrovanMixer(const iplug::InstanceInfo& info);
  ~KestrovanMixer() override;

  // User-interface thread: the editor's changes and a state's.
  void OnParamChange(int paramIdx, iplug::EParamSource source, int sampleOffset) override;
  // The host's changes: the audio thread in process calls, the user-interface thread otherwise.
  void OnHostParamChange(int paramIdx, double value, int sampleOffset) override;
  // Any thread: what the host is told of the linked settings.
  void OnHostTold(int paramIdx, double normalizedValue, bool throughEdit) noexcept override;
  // The editor's size rules (plugin/EditorSize.h) at the open editor's screen scale, else the last seen.
  bool ConstrainEditorResize(int& width, int& height) override;
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;

  // Audio thread.
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void OnHostBypassedBlock(int nFrames) noexcept override;
  void SendInputMeter(double* const* channels, int nChannels, int nFrames) noexcept;
  // The thread that sets processing up or stops it, never during a block.
  void OnReset() override;

  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  // Every 20 ms on the user-interface thread.
  void OnIdle() override;
  // Makes the parameters show the group's agreed Range, Ride and Target once they stand, as host edits.
  void ApplyGroupSettings();
  // Writes the track's name and colour into this instance's group slot when they changed.
  void PublishTrackLabel();
  void GetHostTrackLabel(iplug::WDL_String& label) const;

  // Whether the current preset is a factory preset (takes mPresetMutex).
  bool IsCurrentPresetFactory() const;

  // Accent colour and window scale (editor/Settings.cpp), user-interface thread.
  // ---------------------------------------------------------------------------------------------
  // The accent colour the editor's layout starts from; "DAW color" follows the track's colour,
  // brightened or darkened into a readable range.
  AccentArgb GetAccentColor(int alpha) const;
  int GetAccentIndex() const;
  // An index outside the table stores "Green"; a change has the next idle tick rebuild the editor.
  void SetAccentIndex(int index);
  // The open editor's size, else the size it will open at, as a multiple of its logical size.
  float GetWindowScale() const;
  void SetWindowScale(float scale);
  // Resizes the open editor (and the host's window) to the scale; nothing while it is closed.
  void SetEditorScale(float scale);
  // ---------------------------------------------------------------------------------------------

  // Presets (PresetCommands.cpp), user-interface thread. Failures are reported through
  // mPresetMessages; the wrappers without "Do" also report the standard exceptions of their work.
  // ---------------------------------------------------------------------------------------------
  // The user presets, read whole and sorted by name; empty when the folder cannot be listed.
  std::vector<kestrovanmixer::services::PresetEntry> ListUserPresets() const;
  // The parameters a preset load keeps as they are: the channel's own bypass and the settings that
  // the group agrees on.
  static constexpr bool IsKeptByPresets(int paramIdx)
  {
    return paramIdx == kParamBypass || paramIdx == kParamRange || paramIdx == kParamRide ||
           paramIdx == kParamTarget;
  }
  // Applies a preset's state record; Bypass, Range, Ride and Target keep their values, and a record
  // that is not whole changes nothing.
  void ApplyPreset(const kestrovanmixer::services::PresetEntry& entry, bool isFactory);
  void LoadUserPreset(const kestrovanmixer::services::PresetEntry& entry);
  void DoLoadUserPreset(const kestrovanmixer::services::PresetEntry& entry);
  void LoadFactoryPreset(const std::string& name);
  void DeleteUserPreset(const kestrovanmixer::services::PresetEntry& entry);
  void DoDeleteUserPreset(const kestrovanmixer::services::PresetEntry& entry);
  std::string CurrentPresetName() const;
  // Whether the current preset differs from what was loaded or saved.
  bool IsPresetModified() const { return mPresetModified || mPresetModifiedCarried; }
  // Leaves a save to the next idle tick, which may ask before replacing a file.
  void DeferPresetSave(const std::string& name) { mDeferredSaveName = name; }
  // Saves the present state under the name (trimmed) and makes it the current preset; with `ask`,
  // asks before replacing an existing file and saves only once the user answers Yes.
  void SaveUserPreset(const std::string& name, bool ask);
  void DoSaveUserPreset(const std::string& name, bool ask);
  // The values the modified test compares: the parameters that a preset load applies.
  std::vector<double> PresetParamSnapshot() const;
  // Idle steps, after the title: the deferred save, then the snapshot or the modified test.
  void RunDeferredPresetSave();
  void UpdatePresetModified();
  // Through the open editor; dropped while it is closed.
  void ShowPresetMessage(const std::string& caption, const std::string& text) const;
  void SetCurrentPreset(const std::string& name, bool isFactory);
  // Starts the modified tracking afresh: the next idle tick takes a snapshot, and the preset then
  // counts as modified when `modifiedCarried` is set.
  void RestartPresetTracking(bool modifiedCarried);

  // The state record read whole before anything of it is applied (StateChunk.cpp).
  struct StateRecord
  {
    int32_t accent = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::string name;
    bool modified = false;
    bool factory = false;
    std::array<double, kNumParams> values{}; // finite
    int valueCount = 0; // values read, at most kNumParams; the others take their defaults
    int endPos = -1;    // the position just past the values: the host-bypass word
  };
  // The record whole, or nothing: no magic, a field that is missing or makes no sense (a negative
  // name length or count), a non-finite value, or the record cut anywhere before its end.
  static std::optional<StateRecord> ReadStateRecord(const iplug::IByteChunk& chunk, int startPos);
  // Takes the record over in one step; `forPreset` leaves Bypass, Range, Ride and Target untouched.
  void ApplyStateRecord(const StateRecord& record, bool forPreset);
  // The window size that an editor size read from a state gives while the editor is closed.
  std::pair<int, int> ClosedEditorWindowSize(int32_t width, int32_t height) const;
  // ---------------------------------------------------------------------------------------------

  // The editor, through the hooks the module installs (EditorHooks). User-interface thread. Apart
  // from OnUIOpen, each does nothing to a closed editor; SetMetersView still keeps the choice.
  // ---------------------------------------------------------------------------------------------
  // Installs the editor: without hooks the instance opens none.
  void SetEditorHooks(std::unique_ptr<kestrovanmixer::plugin::EditorHooks> hooks);
  // The hooks' layout of the open editor.
  void LayoutUI(iplug::IEditorView& view) override;
  // The host resized the window: the drawing is rescaled to fill it and the size stored.
  void OnParentWindowResize(int width, int height) override;
  // The preset commands speak through the editor's message boxes while it is open.
  void OnUIOpen() override;
  void OnUIClose() override;
  // Shows the METERS view (true) or the CONTROLS view.
  void SetMetersView(bool meters);
  bool MetersView() const { return mMetersView; }
  // Idle steps while the editor is open: the rebuild after an accent change, the title, the
  // refresh of meters, texts and group, and the status line.
  void RebuildEditor();
  void ShowTitle();
  void RefreshEditor();
  void ShowStatusLine();
  // What the editor shows: the track's label (empty outside a host that names tracks), the audio
  // thread's display values, the input meter's levels sent on to the editor, the group, and the
  // update checker.
  const iplug::WDL_String& TrackLabel() const { return mTrackLabel; }
  const kestrovanmixer::dsp::DisplayValues& Display() const { return mDisplay; }
  void TransmitInputMeter() { mMeterSender.TransmitData(*this); }
  kestrovanmixer::plugin::GroupPanel ReadGroupPanel();
  kestrovanmixer::services::UpdateCheck* UpdateCheck() const { return mUpdateCheck.get(); }
  // The screen scale last seen; the stored window size holds it.
  float ScreenScale() const { return mScreenScale; }
  // ---------------------------------------------------------------------------------------------

private:
  friend class ::KestrovanMixerProbe;
  class PresetApplyFlags;

  // Holds this instance's claim on a slot of the process-wide group table, and gives it back when
  // it goes: also when the constructor throws after the claim.
  struct GroupSlotClaim
  {
    int32_t slot = -1;
    int32_t Claim();
    void Release();
    ~GroupSlotClaim() { Release(); }
  };

  void InitParameters();
  // Audio thread: the core's settings for the block, the linked ones as the group link gives them; and
  // the agreement the block found, handed on.
  void PrepareCoreSettings(bool active) noexcept;
  void PublishBlockAgreement() noexcept;
  // The update checker and the worker thread that runs it.
  void StartServices();
  // REAPER's track of this instance, or null (also outside REAPER).
  MediaTrack* ReaperTrack() const;
  // The track's colour as 0xRRGGBB: REAPER's custom colour when the host is REAPER and the track has
  // one, else the channel context's colour when it has an alpha; none otherwise.
  std::optional<int32_t> HostTrackColour() const;
  void UpdateReaperTrackFlags();

  // Members by role; the threads that touch each are given where several do.

  // The audio chain.
  kestrovanmixer::dsp::AutomixCore mCore;
  kestrovanmixer::dsp::GroupView mAudioGroupView;
  double mCoreSampleRate = 0.0;
  bool mPrefetchMode = false;
  kestrovanmixer::dsp::InputGainStage mInputGain;
  kestrovanmixer::dsp::OutputGainStage mOutputGain;
  iplug::IPeakAvgSender<1, 64> mMeterSender;
  std::array<double, 256> mMeterScratch{};
  double mMeterSampleRate = 0.0;
  // Written by the audio thread, read by the user-interface thread.
  kestrovanmixer::dsp::DisplayValues mDisplay;
  kestrovanmixer::dsp::OutputGuard mOutputGuard;

  // The group link: the slot, the project the group lives in, the linked settings and the label
  // published for the other members.
  GroupSlotClaim mSlotClaim;
  int32_t mGroupSlot = -1;
  // Written by the user-interface thread, read by the audio thread.
  std::atomic<uint64_t> mProjectKey{0};
  kestrovanmixer::plugin::LinkedSettings mLinkedSettings;
  std::string mPublishedLabelKey;

  // The host link: REAPER's interface and functions, and the track's label and colour.
  IReaperHostApplication* mReaperHost = nullptr;
  reaper::GetSetMediaTrackInfo_String mGetSetMediaTrackInfo_String = nullptr;
  reaper::GetMediaTrackInfo_Value mGetMediaTrackInfo_Value = nullptr;
  reaper::ColorFromNative mColorFromNative = nullptr;
  reaper::SetMediaTrackInfo_Value mSetMediaTrackInfo_Value = nullptr;
  reaper::GetSetMediaTrackInfo mGetSetMediaTrackInfo = nullptr;
  kestrovanmixer::plugin::ReaperFlagsStep mReaperFlagsState =
      kestrovanmixer::plugin::ReaperFlagsStep::kPending;
  int32_t mHostColor = -1;
  iplug::WDL_String mTrackLabel;

  // Presets.
  mutable std::mutex mPresetMutex;
  std::string mCurrentPresetName;
  bool mCurrentPresetIsFactory = false;
  // Set while a preset applies: its changes of the linked settings raise no revision.
  std::atomic<bool> mApplyingPreset{false};
  std::atomic<bool> mApplyingFactoryPreset{false};
  std::vector<double> mPresetSnapshot;
  bool mPresetModified = false;
  bool mPresetModifiedCarried = false;
  std::atomic<bool> mTakePresetSnapshot{false};
  // A save waiting for the next idle tick, where it may ask before replacing a file.
  std::optional<std::string> mDeferredSaveName;
  // The open editor's message boxes, set while it is open; null while it is closed, when preset
  // messages are dropped and a save that would have to ask is not made.
  PresetMessages* mPresetMessages = nullptr;

  // The update services. The worker is declared before the checker: destruction drops this
  // instance's share of the checker first, then stops and joins the worker, whose hook holds the
  // last share.
  std::unique_ptr<kestrovanmixer::services::ServiceWorker> mServiceWorker;
  std::shared_ptr<kestrovanmixer::services::UpdateCheck> mUpdateCheck;

  // Editor state: the hooks, the accent, the view shown, the sizes and the group as the editor
  // reads it.
  std::unique_ptr<kestrovanmixer::plugin::EditorHooks> mEditorHooks;
  std::atomic<int32_t> mAccentIndex{kestrovanmixer::plugin::kDawColorAccent};
  std::atomic<bool> mAccentChanged{false};
  bool mMetersView = false;
  float mScreenScale = 1.f;
  int32_t mChunkEditorWidth = 0;
  int32_t mChunkEditorHeight = 0;
  kestrovanmixer::dsp::GroupView mEditorGroupView;
  bool mEditorGroupViewAttached = false;
};

// The state chunk's magic, "QVS1" read as a big-endian number.
inline constexpr int32_t kStateChunkMagic = 0x51565331;

} // namespace kestrovanmixer::plugin
