// The open editor's share of the idle tick: the title, the meters and texts from the audio thread's
// display values, the group the plug-in read from the group table, and the status line.
// User-interface thread; nothing here runs while the editor is closed.

#include <algorithm>
#include <string>

#include "editor/Editor.h"
#include "editor/EditorTags.h"
#include "editor/controls/GroupStripsControl.h"
#include "editor/controls/LevelMeterControl.h"
#include "editor/controls/TypedValues.h"
#include "editor/controls/VoiceFloorHandle.h"
#include "framework/igraphics/IGraphics.h"
#include "plugin/KestrovanMixer.h"
#include "plugin/Version.h"

using namespace iplug;
using namespace iplug::igraphics;
using namespace kestrovanmixer::plugin;

namespace kestrovanmixer::editor
{

namespace
{

// The group label's text colour when the group panel reports a warning; kPlainLabel is used
// otherwise.
const IColor kWarningLabel(255, 255, 176, 32);
const IColor kPlainLabel(133, 250, 250, 250);

// Returns null when no control has the tag or when that control is not a text control, so every
// caller checks before using it.
ITextControl* TextWithTag(IGraphics& graphics, int tag)
{
  return dynamic_cast<ITextControl*>(graphics.GetControlWithTag(tag));
}

} // namespace

void MixerEditor::ShowTitle()
{
  IGraphics* graphics = GetGraphics(mPlug);
  if (!graphics) return;
  // An empty track label falls back to the product title.
  if (ITextControl* title = TextWithTag(*graphics, kCtrlTagTitle))
    title->SetStr(mPlug.TrackLabel().GetLength() > 0 ? mPlug.TrackLabel().Get() : kProductTitle);
}

void MixerEditor::ShowStatusLine()
{
  IGraphics* graphics = GetGraphics(mPlug);
  if (!graphics) return;
  const std::string status = std::string("Kestrovan-mixer ") + kestrovanmixer::plugin::kVersion +
                             " \xC2\xB7 " + std::to_string(mPlug.GetLatency()) + " samples latency";
  // The string is rebuilt on each call but pushed to the control only when it differs.
  // mShownStatus changes only once the control was found, so a missing control is tried again on
  // the next call.
  if (status == mShownStatus) return;
  if (ITextControl* control = TextWithTag(*graphics, kCtrlTagStatus))
  {
    control->SetStr(status.c_str());
    mShownStatus = status;
  }
}

void MixerEditor::Refresh()
{
  IGraphics* graphics = GetGraphics(mPlug);
  if (!graphics) return;

  mPlug.TransmitInputMeter();
  const kestrovanmixer::dsp::DisplayValues& display = mPlug.Display();
  // With no valid speech reading, -200 dB is sent. That is below the level meter's -60 dB floor,
  // so LevelMeterControl draws no level line.
  const float measuredDb = display.speechValid.load(std::memory_order_relaxed)
                               ? display.speechLevelDb.load(std::memory_order_relaxed)
                               : -200.f;
  mPlug.SendControlMsgFromDelegate(kCtrlTagInputMeter, kestrovanmixer::editor::kMsgTagMeasuredLevel,
                                   sizeof(measuredDb), &measuredDb);
  // The ride meter spans -18 to +18 dB with 0 dB in its middle; the gain meter -30 to +12 dB.
  const float rideDb = display.rideDb.load(std::memory_order_relaxed);
  // Worked value: -9 dB gives -9 / 36 + 0.5 = 0.25. The ends of the scale, -18 and +18, map to 0
  // and 1, and anything beyond is held there.
  mPlug.SendControlValueFromDelegate(kCtrlTagRideMeter, std::clamp(rideDb / 36.0 + 0.5, 0.0, 1.0));
  const float gainDb = display.gainDb.load(std::memory_order_relaxed);
  // 0 dB gives 30 / 42 ≈ 0.714, the same mark GainMeterControl starts on and DrawMeterBar draws
  // its zero line at.
  mPlug.SendControlValueFromDelegate(kCtrlTagGainMeter, std::clamp((gainDb + 30.f) / 42.f, 0.f, 1.f));

  if (auto* handle = dynamic_cast<kestrovanmixer::editor::VoiceFloorHandle*>(
          graphics->GetControlWithTag(kCtrlTagVoiceFloor)))
    handle->ShowAutoFloor(display.autoFloorDb.load(std::memory_order_relaxed));

  mPlug.SendControlValueFromDelegate(kCtrlTagLeaderLight,
                                     display.isLeader.load(std::memory_order_relaxed) ? 1.0 : 0.0);
  if (ITextControl* gainText = TextWithTag(*graphics, kCtrlTagGainText))
  {
    const std::string text = kestrovanmixer::editor::FormatSignedDb(gainDb, true);
    // Comparing first avoids resetting the same text on every tick.
    if (text != gainText->GetStr()) gainText->SetStr(text.c_str());
  }

  kestrovanmixer::plugin::GroupPanel panel = mPlug.ReadGroupPanel();
  // The colour is chosen together with the text, so it is re-evaluated only when the label itself
  // changes. This runs before the view check, so the label follows in both views.
  if (panel.label != mShownGroupLabel)
  {
    if (ITextControl* control = TextWithTag(*graphics, kCtrlTagGroupLabel))
    {
      mShownGroupLabel = panel.label;
      control->SetStr(panel.label.c_str());
      control->SetText(control->GetText().WithFGColor(panel.warning ? kWarningLabel : kPlainLabel));
      control->SetDirty(false);
    }
  }

  // The CONTROLS view leaves the strips as they were.
  if (!mPlug.MetersView()) return;
  // The panel is not read after this, so its member list and note are moved into the strips.
  if (auto* strips = dynamic_cast<GroupStripsControl*>(graphics->GetControlWithTag(kCtrlTagGroupStrips)))
    strips->ShowStrips(std::move(panel.members), std::move(panel.note));
}

} // namespace kestrovanmixer::editor
