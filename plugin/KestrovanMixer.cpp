/*
 * Creates the plug-in instance and routes its parameter changes and editor events. The constructor
 * sets the framework configuration, the meter sender, the output guard and the parameters, claims
 * a group slot and starts the services. The destructor stops the idle tick before releasing the
 * slot and REAPER's host object. Linked parameters go through mLinkedSettings: changes from the
 * editor and from states arrive by OnParamChange, and changes from the host by OnHostParamChange.
 * Window sizes pass through the EditorSize rules. Each editor action is forwarded to the installed
 * EditorHooks and does nothing without them.
 */
#include "plugin/KestrovanMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/iplug/AppSupportPath.h"
#include "framework/iplug/TextUtils.h"
#include "framework/vst3/IReaperHostApplication.h"
#include "plugin/EditorSize.h"
#include "plugin/UpdateServices.h"
#include "plugin/Version.h"
#include "services/FileUtil.h"

using namespace iplug;

namespace kestrovanmixer::plugin
{

namespace
{

Config MakeConfig()
{
  Config config;
  // The minimum and maximum sizes are in window pixels, while plugWidth and plugHeight are the
  // logical area.
  config.nParams = kNumParams;
  config.nPresets = 1;
  config.channelIOStr = "1-1 2-2";
  config.pluginName = "Kestrovan-mixer";
  config.productName = "Kestrovan-mixer";
  config.mfrName = "Morvathine";
  config.vendorVersion = kVendorVersion;
  config.uniqueID = FourCC("MrKs");
  config.mfrID = FourCC("Mrvt");
  config.latency = 0;
  config.plugDoesChunks = true;
  config.plugType = 0;
  config.plugHasUI = true;
  config.plugWidth = kEditorWidth;
  config.plugHeight = kEditorHeight;
  config.plugMinWidth = kMinWindowWidth;
  config.plugMaxWidth = kMaxWindowWidth;
  config.plugMinHeight = kMinWindowHeight;
  config.plugMaxHeight = kMaxWindowHeight;
  config.plugHostResize = true;
  return config;
}

// The output guard is on unless the variable says exactly "off".
bool OutputGuardEnabledByEnvironment()
{
  // The comparison is case-sensitive, so "OFF", "0" or an empty value leaves the guard on.
  const char* value = std::getenv("MORVATHINE_OUTPUT_GUARD");
  return !(value && std::strcmp(value, "off") == 0);
}

} // namespace

void OutputGainDisplayFunc(double value, WDL_String& text)
{
  // Values within ±0.05 dB read "0.0 dB", so a tiny value never shows a signed zero. Positive
  // values get a "+" in front; negative ones take their sign from FormatFixed.
  if (std::fabs(value) < 0.05)
    text.Set("0.0 dB");
  else // "%+.1f dB", without the process locale's decimal separator
  {
    std::string shown = value > 0.0 ? "+" : "";
    shown += iplug::FormatFixed(value, 1);
    shown += " dB";
    text.Set(shown.c_str());
  }
}

KestrovanMixer::KestrovanMixer(const InstanceInfo& info) : IPlugVST3(info, MakeConfig())
{
  mMeterSender.Reset(48000.0);
  mOutputGuard.enabled = OutputGuardEnabledByEnvironment();
  InitParameters();
  // The claim can be negative when no slot is free. ReadGroupPanel then shows FULL, and
  // PublishTrackLabel publishes nothing.
  mGroupSlot = mSlotClaim.Claim();
  StartServices();
}

KestrovanMixer::~KestrovanMixer()
{
  // No idle tick may reach members that are being destroyed.
  StopIdleTimer();
  mSlotClaim.Release();
  // This releases the reference that queryInterface added in initialize.
  if (mReaperHost) mReaperHost->release();
}

void KestrovanMixer::StartServices()
{
  using namespace kestrovanmixer::services;
  WDL_String userData;
  AppSupportPath(userData, false);
  // The update check is passed to the worker's configuration as a shared pointer.
  mUpdateCheck = std::make_shared<kestrovanmixer::services::UpdateCheck>(
      ProductUpdateCheckConfig(PathFromUtf8(userData.Get())));
  mServiceWorker = std::make_unique<ServiceWorker>(ProductServiceWorkerConfig(mUpdateCheck));
}

void KestrovanMixer::InitParameters()
{
  GetParam(kParamBypass)->InitBool("Bypass", false);
  GetParam(kParamRange)->InitDouble("Range", 10., 0., 30., 0.1, "dB");
  GetParam(kParamGroup)->InitEnum("Group", 0, {"A", "B", "C", "D"});
  GetParam(kParamWeight)->InitDouble("Weight", 0., -12., 12., 0.1, "dB");
  GetParam(kParamPriority)->InitBool("Priority", false);
  GetParam(kParamRide)->InitDouble("Ride", 0., 0., 12., 0.1, "dB");
  GetParam(kParamTarget)->InitDouble("Target", -20., -60., -6., 0.1, "dB");
  GetParam(kParamInput)->InitDouble("Input", 0., -24., 24., 0.1, "dB");
  GetParam(kParamVoiceFloor)->InitDouble("Voice Floor", -50., -80., 0., 0.5, "dB");
  // The unit is empty because OutputGainDisplayFunc writes "dB" itself.
  GetParam(kParamOutput)->InitDouble("Output", 0., -24., 24., 0.1, "");
  GetParam(kParamOutput)->SetDisplayFunc(OutputGainDisplayFunc);
  GetParam(kParamAutoNoiseFloor)->InitBool("Auto Noise Floor", false);
}

void KestrovanMixer::OnParamChange(int paramIdx, EParamSource, int)
{
  // The host's changes come through OnHostParamChange; these are the editor's and a state's.
  if (!kestrovanmixer::plugin::LinkedSettings::IsLinked(paramIdx) ||
      mApplyingPreset.load(std::memory_order_relaxed))
    return;
  mLinkedSettings.Receive(paramIdx, GetParam(paramIdx)->Value(), LinkedSettings::Source::kMember);
}

void KestrovanMixer::OnHostParamChange(int paramIdx, double value, int sampleOffset)
{
  IParam* param = GetParam(paramIdx);
  if (!LinkedSettings::IsLinked(paramIdx))
  {
    param->Set(value);
    return;
  }
  // Judged before the parameter takes it: an idle tick that reads the new value finds the change counted.
  const LinkedSettings::Outcome outcome = mLinkedSettings.Receive(
      paramIdx, value,
      sampleOffset >= 0 ? LinkedSettings::Source::kProcessCall : LinkedSettings::Source::kHostControl);
  // Without outcome.shows, the parameter keeps showing its current value.
  if (outcome.shows) param->Set(*outcome.shows);
  if (outcome.tellHost) ReportParamToHost(paramIdx);
}

void KestrovanMixer::OnHostTold(int paramIdx, double normalizedValue, bool throughEdit) noexcept
{
  // The normalized value is converted, then constrained to the parameter's range before it is
  // recorded.
  if (const IParam* param = GetParam(paramIdx); param && LinkedSettings::IsLinked(paramIdx))
    mLinkedSettings.Told(
        paramIdx, static_cast<float>(param->Constrain(param->FromNormalized(normalizedValue))), throughEdit);
}

bool KestrovanMixer::ConstrainEditorResize(int& width, int& height)
{
  // With the editor closed, the screen scale last seen by the idle tick or a resize is used.
  return ConstrainEditorSize(width, height, GetUI() ? GetUI()->GetPlatformWindowScale() : mScreenScale);
}

void KestrovanMixer::OnParentWindowResize(int width, int height)
{
  IEditorView* view = GetUI();
  if (!view) return;
  const float s = view->GetPlatformWindowScale();
  mScreenScale = s;
  ConstrainEditorResize(width, height);
  const float scale = DrawScaleForWindow(width, height, s);
  // The host has already resized the window: only the drawing follows.
  if (std::fabs(scale - view->GetDrawScale()) > 0.001f)
    view->Resize(kEditorWidth, kEditorHeight, scale, false);
  // GetWindowScale reads this width while the editor is closed.
  mEditorWidth = width;
  mEditorHeight = height;
}

void KestrovanMixer::SetEditorHooks(std::unique_ptr<kestrovanmixer::plugin::EditorHooks> hooks)
{
  mEditorHooks = std::move(hooks);
  // The lambda calls the hooks without checking them, so it is set only once hooks are installed.
  mMakeGraphicsFunc = [this] { return mEditorHooks->MakeGraphics(); };
}

void KestrovanMixer::LayoutUI(IEditorView& view)
{
  if (mEditorHooks) mEditorHooks->Layout(view);
}

void KestrovanMixer::OnUIOpen()
{
  // The pointer is held only while the editor is open, and the hooks keep the message boxes alive.
  mPresetMessages = mEditorHooks ? &mEditorHooks->Messages() : nullptr;
}

void KestrovanMixer::OnUIClose()
{
  mPresetMessages = nullptr;
}

bool KestrovanMixer::IsCurrentPresetFactory() const
{
  std::lock_guard<std::mutex> lock(mPresetMutex);
  return mCurrentPresetIsFactory;
}

void KestrovanMixer::SetMetersView(bool meters)
{
  // The choice is stored even when there are no hooks.
  mMetersView = meters;
  if (mEditorHooks) mEditorHooks->ShowMetersView(meters);
}

void KestrovanMixer::RebuildEditor()
{
  IEditorView* view = GetUI();
  if (!view) return;
  // Ends any drag (closing its host edits), text entry or popup before the controls go.
  view->RemoveAllControls();
  // The controls are laid out again (for example, with the new accent). The current values are
  // then sent so the new controls show them, and everything is redrawn.
  LayoutUI(*view);
  SendCurrentParamValuesFromDelegate();
  view->SetAllControlsDirty();
}

void KestrovanMixer::ShowTitle()
{
  if (mEditorHooks) mEditorHooks->ShowTitle();
}

void KestrovanMixer::RefreshEditor()
{
  if (mEditorHooks) mEditorHooks->Refresh();
}

void KestrovanMixer::ShowStatusLine()
{
  if (mEditorHooks) mEditorHooks->ShowStatusLine();
}

} // namespace kestrovanmixer::plugin
