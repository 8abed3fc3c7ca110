// The editor's idle refresh through the plug-in: the group label and its colour, read from the
// process's group table.

#include <gtest/gtest.h>

#include <string>

#include "dsp/GroupTable.h"
#include "editor/EditorTags.h"
#include "editor/controls/LevelMeterControl.h"
#include "editor/controls/VoiceFloorHandle.h"
#include "framework/igraphics/HeadlessEditor.h"
#include "tests/editor/MixerEditorFixture.h"

using namespace kestrovanmixer::editor;
using namespace kestrovanmixer::plugin;

namespace
{

using namespace iplug::igraphics;
using kestrovanmixer::dsp::MemberState;
using kestrovanmixer::dsp::ProcessGroupTable;

// kWarning colours the label in the ALONE and FULL states, and kPlain in the others.
const IColor kWarning(255, 255, 176, 32);
const IColor kPlain(133, 250, 250, 250);

// What the audio thread of a member publishes once it runs.
void Publish(int slot, int group, uint64_t tick)
{
  // The state is marked published, so the refresh counts this slot as a live member of the given
  // group.
  MemberState state;
  state.published = true;
  state.group = group;
  state.tick = tick;
  // The slot must be a valid index into the process-wide table, since -1 would wrap in the cast.
  ProcessGroupTable().slots[static_cast<size_t>(slot)].WriteAudioBlock(state);
}

struct Label
{
  std::string text;
  IColor colour;
};

Label GroupLabel(IGraphics& ui)
{
  auto* control = dynamic_cast<ITextControl*>(ui.GetControlWithTag(kCtrlTagGroupLabel));
  return control ? Label{control->GetStr(), control->GetText().mFGColor} : Label{"<none>", {}};
}

TEST(EditorRefresh, GroupLabelTellsAFullTableAndALoneMember)
{
  PlugPtr plug = MakePlugWithEditor();
  // The test relies on this instance having taken a table slot when it was created.
  ASSERT_GE(Inside(*plug).mGroupSlot, 0);
  HeadlessEditor editor(*plug);
  EXPECT_EQ(GroupLabel(editor.UI()).text, "THE GROUP \xC2\xB7 A");

  // Not yet published: listed through its own entry, neither alone nor full.
  plug->OnIdle();
  EXPECT_EQ(GroupLabel(editor.UI()).text, "THE GROUP \xC2\xB7 A");
  EXPECT_EQ(GroupLabel(editor.UI()).colour, kPlain);

  // Its own published entry with no other member of group 0 makes the label warn ALONE.
  Publish(Inside(*plug).mGroupSlot, 0, 10);
  plug->OnIdle();
  EXPECT_EQ(GroupLabel(editor.UI()).text, "THE GROUP \xC2\xB7 A \xC2\xB7 ALONE");
  EXPECT_EQ(GroupLabel(editor.UI()).colour, kWarning);

  // A second live member of the group.
  PlugPtr peer = MakePlugWithEditor();
  Publish(Inside(*peer).mGroupSlot, 0, 10);
  // Both slots are now published in group 0, so the label drops the ALONE note and turns plain.
  Publish(Inside(*plug).mGroupSlot, 0, 11);
  plug->OnIdle();
  EXPECT_EQ(GroupLabel(editor.UI()).text, "THE GROUP \xC2\xB7 A");
  EXPECT_EQ(GroupLabel(editor.UI()).colour, kPlain);

  // Without a slot the letter is the Group parameter's, and the label says so in the warning colour.
  plug->GetParam(kParamGroup)->Set(2.0);
  Inside(*plug).mGroupSlot = -1;
  plug->OnIdle();
  EXPECT_EQ(GroupLabel(editor.UI()).text, "THE GROUP \xC2\xB7 C \xC2\xB7 FULL");
  EXPECT_EQ(GroupLabel(editor.UI()).colour, kWarning);
}

TEST(EditorRefresh, MetersAndTextsFollowTheDisplayValues)
{
  struct Case
  {
    float rideDb, gainDb, speechDb;
    bool speechValid, leader;
    double ride, gain;
    float measured;
    const char* gainText;
  };
  // The ride meter maps −18..18 dB to 0..1, so 0 → 0.5 and −25 clamps to 0. The gain meter maps
  // −30..12 dB, so 0 → 30/42 and +20 clamps to 1. An invalid speech level shows as −200. A gain of
  // −0.04 prints without a sign.
  const Case cases[] = {
      {0.f, 0.f, -30.f, false, false, 0.5, 30.0 / 42.0, -200.f, "0.0 dB"},
      {18.f, -30.f, -30.f, true, true, 1.0, 0.0, -30.f, "\u221230.0 dB"}, // a true minus sign
      {-25.f, -0.04f, -41.5f, true, false, 0.0, 29.96 / 42.0, -41.5f, "0.0 dB"},
      {-9.f, 20.f, -41.5f, true, false, 0.25, 1.0, -41.5f, "+20.0 dB"},
  };
  PlugPtr plug = MakePlugWithEditor();
  HeadlessEditor editor(*plug);
  IGraphics& ui = editor.UI();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.gainText);
    Inside(*plug).mDisplay.rideDb = c.rideDb;
    Inside(*plug).mDisplay.gainDb = c.gainDb;
    Inside(*plug).mDisplay.speechLevelDb = c.speechDb;
    Inside(*plug).mDisplay.speechValid = c.speechValid;
    Inside(*plug).mDisplay.isLeader = c.leader;
    plug->OnIdle();
    EXPECT_NEAR(ui.GetControlWithTag(kCtrlTagRideMeter)->GetValue(), c.ride, 1e-6);
    EXPECT_NEAR(ui.GetControlWithTag(kCtrlTagGainMeter)->GetValue(), c.gain, 1e-6);
    EXPECT_EQ(ui.GetControlWithTag(kCtrlTagLeaderLight)->GetValue(), c.leader ? 1.0 : 0.0);
    EXPECT_EQ(
        dynamic_cast<kestrovanmixer::editor::LevelMeterControl&>(*ui.GetControlWithTag(kCtrlTagInputMeter))
            .mMeasuredDb,
        c.measured);
    EXPECT_STREQ(dynamic_cast<ITextControl&>(*ui.GetControlWithTag(kCtrlTagGainText)).GetStr(), c.gainText);
  }
}

TEST(EditorRefresh, AutomaticFloorIsTakenOnlyWhenItMovedVisibly)
{
  PlugPtr plug = MakePlugWithEditor();
  plug->GetParam(kParamAutoNoiseFloor)->Set(1.0);
  HeadlessEditor editor(*plug);
  auto& handle = dynamic_cast<kestrovanmixer::editor::VoiceFloorHandle&>(
      *editor.UI().GetControlWithTag(kCtrlTagVoiceFloor));
  // The handle takes the first automatic floor at once.
  Inside(*plug).mDisplay.autoFloorDb = -50.f;
  plug->OnIdle();
  EXPECT_TRUE(handle.mAutoShown);
  EXPECT_FLOAT_EQ(handle.mAutoFloorDb, -50.f);
  Inside(*plug).mDisplay.autoFloorDb = -50.04f;
  plug->OnIdle();
  // A 0.04 dB move is too small to be taken, and 0.1 dB is enough.
  EXPECT_FLOAT_EQ(handle.mAutoFloorDb, -50.f);
  Inside(*plug).mDisplay.autoFloorDb = -50.1f;
  plug->OnIdle();
  EXPECT_FLOAT_EQ(handle.mAutoFloorDb, -50.1f);
}

} // namespace
