#include "plugin/KestrovanMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/igraphics/IGraphics.h"
#include "framework/igraphics/TextUtils.h"
#include "framework/iplug/AppSupportPath.h"
#include "framework/vst3/IReaperHostApplication.h"
#include "plugin/UpdateServices.h"
#include "services/FileUtil.h"

using namespace iplug;

namespace
{

Config MakeConfig()
{
  Config config;
  config.nParams = kNumParams;
  config.nPresets = 1;
  config.channelIOStr = "1-1 2-2";
  config.pluginName = "Kestrovan-mixer";
  config.productName = "Kestrovan-mixer";
  config.mfrName = "Morvathine";
  config.vendorVersion = 0x00010000;
  config.uniqueID = FourCC("MrKs");
  config.mfrID = FourCC("Mrvt");
  config.latency = 0;
  config.plugDoesChunks = true;
  config.plugType = 0;
  config.plugHasUI = true;
  config.plugWidth = 542;
  config.plugHeight = 428;
  config.plugMinWidth = 407;
  config.plugMaxWidth = 1084;
  config.plugMinHeight = 321;
  config.plugMaxHeight = 856;
  config.plugHostResize = true;
  return config;
}

// The output guard is on unless the variable says exactly "off".
bool OutputGuardEnabledByEnvironment()
{
  const char* value = std::getenv("MORVATHINE_OUTPUT_GUARD");
  return !(value && std::strcmp(value, "off") == 0);
}

} // namespace

void OutputGainDisplayFunc(double value, WDL_String& text)
{
  if (std::fabs(value) < 0.05)
    text.Set("0.0 dB");
  else // "%+.1f dB", without the process locale's decimal separator
  {
    std::string shown = value > 0.0 ? "+" : "";
    shown += iplug::igraphics::FormatFixed(value, 1);
    shown += " dB";
    text.Set(shown.c_str());
  }
}

KestrovanMixer::KestrovanMixer(const InstanceInfo& info) : IPlugVST3(info, MakeConfig())
{
  mMeterSender.Reset(48000.0);
  mOutputGuard.enabled = OutputGuardEnabledByEnvironment();
  InitParameters();
  mGroupSlot = mSlotClaim.Claim();
  mAccentIndex.store(5);
  StartServices();
}

KestrovanMixer::~KestrovanMixer()
{
  // No idle tick may reach members that are being destroyed.
  StopIdleTimer();
  mSlotClaim.Release();
  if (mReaperHost) mReaperHost->release();
}

void KestrovanMixer::StartServices()
{
  using namespace morvathine;
  WDL_String userData;
  AppSupportPath(userData, false);
  mUpdateCheck =
      std::make_shared<updates::UpdateCheck>(ProductUpdateCheckConfig(files::PathFromUtf8(userData.Get())));
  mServiceWorker = std::make_unique<services::ServiceWorker>(ProductServiceWorkerConfig(mUpdateCheck));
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
  GetParam(kParamOutput)->InitDouble("Output", 0., -24., 24., 0.1, "");
  GetParam(kParamOutput)->SetDisplayFunc(OutputGainDisplayFunc);
  GetParam(kParamAutoNoiseFloor)->InitBool("Auto Noise Floor", false);
}

void KestrovanMixer::OnParamChange(int paramIdx, EParamSource, int)
{
  if (!kestrovanmixer::plugin::LinkedSettings::IsLinked(paramIdx) ||
      mApplyingPreset.load(std::memory_order_relaxed))
    return;
  mLinkedSettings.Raise(paramIdx, GetParam(paramIdx)->Value());
}

bool KestrovanMixer::ConstrainEditorResize(int& width, int& height)
{
  return ConstrainEditorSize(width, height, GetUI() ? GetUI()->GetPlatformWindowScale() : mScreenScale);
}

bool KestrovanMixer::ConstrainEditorSize(int& width, int& height, float screenScale)
{
  constexpr float kAspect = 542.f / 428.f;
  int maxW = 1084;
  int maxH = 856;
  if (screenScale > 1.f)
  {
    maxW = static_cast<int>(lroundf(screenScale * 1084.f));
    maxH = static_cast<int>(lroundf(screenScale * 856.f));
  }
  const bool inside = width >= 407 && width <= maxW && height >= 321 && height <= maxH;
  width = width > maxW ? maxW : width < 407 ? 407 : width;
  height = height > maxH ? maxH : height < 321 ? 321 : height;
  const int w0 = width;
  const int h0 = height;
  // A pair in which one side is already the other's rounding at the aspect ratio stays as it is:
  // recomputing a side could round the other way, and the size would creep at every call.
  const int widthFromHeight = static_cast<int>(lroundf(static_cast<float>(height) * kAspect));
  const int heightFromWidth = static_cast<int>(lroundf(static_cast<float>(width) / kAspect));
  if (width != widthFromHeight && height != heightFromWidth)
  {
    if (static_cast<float>(width) / static_cast<float>(height) > kAspect)
      width = widthFromHeight;
    else
      height = heightFromWidth;
  }
  return inside && width == w0 && height == h0;
}

void KestrovanMixer::OnParentWindowResize(int width, int height)
{
  igraphics::IGraphics* graphics = GetUI();
  if (!graphics) return;
  const float s = graphics->GetPlatformWindowScale();
  mScreenScale = s;
  ConstrainEditorResize(width, height);
  const float scale =
      std::min(static_cast<float>(height) / (s * 428.f), static_cast<float>(width) / (s * 542.f));
  // The host has already resized the window: only the drawing follows.
  if (std::fabs(scale - graphics->GetDrawScale()) > 0.001f) graphics->Resize(542, 428, scale, false);
  mEditorWidth = width;
  mEditorHeight = height;
}

void KestrovanMixer::SetEditorHooks(std::unique_ptr<kestrovanmixer::plugin::EditorHooks> hooks)
{
  mEditorHooks = std::move(hooks);
  mMakeGraphicsFunc = [this] { return mEditorHooks->MakeGraphics(); };
  mLayoutFunc = [this](igraphics::IGraphics* graphics) { mEditorHooks->Layout(*graphics); };
}

void KestrovanMixer::OnUIOpen()
{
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
  mMetersView = meters;
  if (mEditorHooks) mEditorHooks->ShowMetersView(meters);
}

void KestrovanMixer::RebuildEditor()
{
  igraphics::IGraphics* graphics = GetUI();
  if (!graphics) return;
  // Ends any drag (closing its host edits), text entry or popup before the controls go.
  graphics->RemoveAllControls();
  mLayoutFunc(graphics);
  SendCurrentParamValuesFromDelegate();
  graphics->SetAllControlsDirty();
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
