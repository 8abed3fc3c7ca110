// The open editor's share of the idle tick: the rebuild after an accent change, the title, the meters
// and texts from the audio thread's display values, the group read from the group table, and the
// status line. User-interface thread; nothing here runs while the editor is closed.

#include <algorithm>
#include <cmath>
#include <string>

#include "dsp/GroupTable.h"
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

namespace
{

const IColor kWarningLabel(255, 255, 176, 32);
const IColor kPlainLabel(133, 250, 250, 250);

ITextControl* TextWithTag(IGraphics& graphics, int tag)
{
  return dynamic_cast<ITextControl*>(graphics.GetControlWithTag(tag));
}

} // namespace

void KestrovanMixer::RebuildEditor()
{
  IGraphics* graphics = GetUI();
  if (!graphics) return;
  // Ends any drag (closing its host edits), text entry or popup before the controls go.
  graphics->RemoveAllControls();
  mLayoutFunc(graphics);
  SendCurrentParamValuesFromDelegate();
  graphics->SetAllControlsDirty();
}

void KestrovanMixer::ShowTitle()
{
  IGraphics* graphics = GetUI();
  if (!graphics) return;
  if (ITextControl* title = TextWithTag(*graphics, kCtrlTagTitle))
    title->SetStr(mTrackLabel.GetLength() > 0 ? mTrackLabel.Get() : kProductTitle);
}

void KestrovanMixer::ShowStatusLine()
{
  IGraphics* graphics = GetUI();
  if (!graphics) return;
  const std::string status = std::string("Kestrovan-mixer ") + kestrovanmixer::plugin::kVersion +
                             " \xC2\xB7 " + std::to_string(GetLatency()) + " samples latency";
  if (status == mShownStatus) return;
  if (ITextControl* control = TextWithTag(*graphics, kCtrlTagStatus))
  {
    control->SetStr(status.c_str());
    mShownStatus = status;
  }
}

void KestrovanMixer::RefreshEditor()
{
  IGraphics* graphics = GetUI();
  if (!graphics) return;

  mMeterSender.TransmitData(*this);
  const float measuredDb = mDisplay.speechValid.load(std::memory_order_relaxed)
                               ? mDisplay.speechLevelDb.load(std::memory_order_relaxed)
                               : -200.f;
  SendControlMsgFromDelegate(kCtrlTagInputMeter, morvathine::controls::kMsgTagMeasuredLevel,
                             sizeof(measuredDb), &measuredDb);
  // The ride meter spans -18 to +18 dB with 0 dB in its middle; the gain meter -30 to +12 dB.
  const float rideDb = mDisplay.rideDb.load(std::memory_order_relaxed);
  SendControlValueFromDelegate(kCtrlTagRideMeter, std::clamp(rideDb / 36.0 + 0.5, 0.0, 1.0));
  const float gainDb = mDisplay.gainDb.load(std::memory_order_relaxed);
  SendControlValueFromDelegate(kCtrlTagGainMeter, std::clamp((gainDb + 30.f) / 42.f, 0.f, 1.f));

  if (auto* handle = dynamic_cast<morvathine::controls::VoiceFloorHandle*>(
          graphics->GetControlWithTag(kCtrlTagVoiceFloor)))
  {
    // Redrawn when the automatic floor is switched, and while it is on when it moved visibly.
    const bool autoFloor = handle->IsAutoFloor();
    const float floorDb = mDisplay.autoFloorDb.load(std::memory_order_relaxed);
    const bool moved = std::fabs(floorDb - handle->mAutoFloorDb) >= 0.05f;
    if (moved) handle->mAutoFloorDb = floorDb;
    if (autoFloor != handle->mAutoShown || (autoFloor && moved)) handle->SetDirty(false);
    handle->mAutoShown = autoFloor;
  }

  SendControlValueFromDelegate(kCtrlTagLeaderLight,
                               mDisplay.isLeader.load(std::memory_order_relaxed) ? 1.0 : 0.0);
  if (ITextControl* gainText = TextWithTag(*graphics, kCtrlTagGainText))
  {
    const std::string text = morvathine::controls::FormatSignedDb(gainDb, true);
    if (text != gainText->GetStr()) gainText->SetStr(text.c_str());
  }

  RefreshGroup(*graphics);
}

void KestrovanMixer::RefreshGroup(IGraphics& graphics)
{
  using namespace kestrovanmixer::dsp;
  const int group = static_cast<int>(GetParam(kParamGroup)->Value());
  const std::string letter(1, static_cast<char>('A' + std::clamp(group, 0, 3)));

  GroupStrips strips;
  if (mGroupSlot >= 0)
  {
    GroupTable& table = ProcessGroupTable();
    if (!mEditorGroupViewAttached)
    {
      mEditorGroupView.Attach(table, 0.001, kLivenessWindowSeconds);
      mEditorGroupViewAttached = true;
    }
    MemberState own;
    uint32_t generation = 0;
    if (table.ReadMemberState(mGroupSlot, own, generation)) mEditorGroupView.now = own.tick;
    uint64_t largestRequest = 0;
    int leaderSlot = -1;
    strips = mEditorGroupView.CollectStrips(group, mProjectKey.load(std::memory_order_relaxed), mGroupSlot,
                                            largestRequest, leaderSlot);
    for (size_t i = 0; i < strips.members.size(); ++i)
      strips.members[i].isLeader = strips.slots[i] == leaderSlot;
  }
  if (!strips.ownSlotSeen)
  {
    // This instance has not published yet (or holds no slot): it is listed first all the same, in
    // the host's colour whatever the accent.
    GroupStripMember self;
    self.name = mTrackLabel.GetLength() > 0 ? mTrackLabel.Get() : kProductTitle;
    if (const std::optional<int32_t> rgb = HostTrackColour())
    {
      self.colour = {255, static_cast<uint8_t>(*rgb >> 16), static_cast<uint8_t>(*rgb >> 8),
                     static_cast<uint8_t>(*rgb)};
      self.hasColour = true;
    }
    self.isSelf = true;
    strips.members.insert(strips.members.begin(), std::move(self));
  }

  std::string label = "THE GROUP \xC2\xB7 " + letter;
  std::string note;
  const bool full = mGroupSlot < 0;
  const bool alone = !full && strips.ownSlotSeen && strips.members.size() == 1;
  if (full)
  {
    label += " \xC2\xB7 FULL";
    note = "The group is full: this mic passes at unity.";
  }
  else if (alone)
  {
    label += " \xC2\xB7 ALONE";
    note = "Alone in group " + letter + ": is it running in another process?";
  }

  if (label != mShownGroupLabel)
  {
    if (ITextControl* control = TextWithTag(graphics, kCtrlTagGroupLabel))
    {
      mShownGroupLabel = label;
      control->SetStr(label.c_str());
      control->SetText(control->GetText().WithFGColor(full || alone ? kWarningLabel : kPlainLabel));
      control->SetDirty(false);
    }
  }

  // The CONTROLS view leaves the strips as they were.
  if (!mMetersView) return;
  if (auto* stripsControl = dynamic_cast<kestrovanmixer::plugin::GroupStripsControl*>(
          graphics.GetControlWithTag(kCtrlTagGroupStrips)))
  {
    stripsControl->mMembers = std::move(strips.members);
    stripsControl->mHeader = note;
    stripsControl->ClampScroll();
    stripsControl->SetDirty(false);
  }
}
