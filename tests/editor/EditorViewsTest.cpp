// The editor's views as the plug-in builds them: where the tagged controls stand, which view shows
// what, the strips the refresh fills, and a rebuild in the middle of a gesture.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "editor/EditorTags.h"
#include "editor/controls/GroupStripsControl.h"
#include "editor/controls/PresetBarControl.h"
#include "framework/igraphics/HeadlessEditor.h"
#include "framework/iplug/TextUtils.h"
#include "tests/editor/MixerEditorFixture.h"
#include "tests/editor/controls/DrawProbe.h"
#include "tools/host/ComponentHandler.h"

using namespace kestrovanmixer::editor;
using namespace kestrovanmixer::plugin;

namespace
{

using namespace iplug;
using namespace iplug::igraphics;
using Kind = kmhost::ComponentHandler::Kind;

int CountInGroup(IGraphics& ui, const char* group, bool hidden)
{
  int n = 0;
  ui.ForControlInGroup(group, [&](IControl& c) { n += c.IsHidden() == hidden ? 1 : 0; });
  return n;
}

int FindPresetBar(IGraphics& ui)
{
  for (int i = 0; i < ui.NControls(); ++i)
    if (dynamic_cast<PresetBarControl*>(ui.GetControl(i))) return i;
  return -1;
}

TEST(EditorViews, TaggedControlsStandWhereTheRefreshLooksForThem)
{
  struct Case
  {
    int tag;
    IRECT rect;
    const char* group;
  };
  const Case cases[] = {
      {kCtrlTagTitle, IRECT(28, 43, 246, 73), ""},
      {kCtrlTagStatus, IRECT(150, 393, 392, 409), ""},
      {kCtrlTagInputMeter, IRECT(14, 150, 94, 295), "controls"},
      {kCtrlTagRideMeter, IRECT(414, 150, 442, 300), "controls"},
      {kCtrlTagGainMeter, IRECT(475, 150, 505, 300), "controls"},
      {kCtrlTagGainText, IRECT(450, 308, 530, 326), "controls"},
      {kCtrlTagLeaderLight, IRECT(460, 131.6f, 468, 139.6f), "controls"},
      {kCtrlTagGroupLabel, IRECT(110, 102, 314, 118), "controls"},
      {kCtrlTagGroupStrips, IRECT(30, 104, 512, 358), "meters"},
      {kCtrlTagVoiceFloor, IRECT(14, 150, 94, 295), "controls"},
  };
  PlugPtr plug = MakePlugWithEditor();
  HeadlessEditor editor(*plug);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.tag);
    const IControl* control = editor.UI().GetControlWithTag(c.tag);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetRECT(), c.rect);
    EXPECT_STREQ(control->GetGroup(), c.group);
  }
  // The CONTROLS view shows its 34 controls; the strips wait for the METERS view.
  EXPECT_EQ(CountInGroup(editor.UI(), "controls", false), 34);
  EXPECT_EQ(CountInGroup(editor.UI(), "meters", true), 1);
}

TEST(EditorViews, MetersViewShowsTheOwnStripWithTheNoteOfAFullTable)
{
  PlugPtr plug = MakePlugWithEditor();
  Inside(*plug).mGroupSlot = -1; // as an instance that found the table full
  Inside(*plug).mMetersView = true;
  HeadlessEditor editor(*plug);
  EXPECT_EQ(CountInGroup(editor.UI(), "controls", true), 34);
  auto* strips = dynamic_cast<GroupStripsControl*>(editor.UI().GetControlWithTag(kCtrlTagGroupStrips));
  ASSERT_NE(strips, nullptr);
  EXPECT_FALSE(strips->IsHidden());
  EXPECT_TRUE(strips->mMembers.empty()); // until the first refresh

  plug->OnIdle();
  ASSERT_EQ(strips->mMembers.size(), 1u);
  EXPECT_TRUE(strips->mMembers[0].isSelf);
  EXPECT_EQ(strips->mMembers[0].name, "KESTROVAN-MIXER");
  EXPECT_FALSE(strips->mMembers[0].hasColour);
  EXPECT_EQ(strips->mHeader, "The group is full: this mic passes at unity.");

  // Back to CONTROLS: the strips keep their list while hidden.
  plug->SetMetersView(false);
  EXPECT_TRUE(strips->IsHidden());
  EXPECT_EQ(CountInGroup(editor.UI(), "controls", false), 34);
}

TEST(EditorViews, AnAccentRebuildInTheMiddleOfADragClosesItsHostEdit)
{
  PlugPtr plug = MakePlugWithEditor();
  auto handler = kmhost::MakeHostObject<kmhost::ComponentHandler>();
  plug->setComponentHandler(handler);
  HeadlessEditor editor(*plug);
  editor.MouseDown(235, 348); // the group letter "C", held
  EXPECT_EQ(handler->Count(Kind::kBegin, kParamGroup), 1);
  Inside(*plug).mAccentChanged.store(true);
  plug->OnIdle();
  EXPECT_EQ(handler->Count(Kind::kEnd, kParamGroup), 1);
  // The release reaches no removed control and closes nothing twice.
  editor.MouseUp(235, 348);
  editor.Frame();
  EXPECT_EQ(handler->Count(Kind::kBegin, kParamGroup), 1);
  EXPECT_EQ(handler->Count(Kind::kEnd, kParamGroup), 1);
}

TEST(EditorViews, AnAccentRebuildCancelsAnOpenTextEntryAndOutlivesAnOpenMenu)
{
  PlugPtr plug = MakePlugWithEditor();
  auto handler = kmhost::MakeHostObject<kmhost::ComponentHandler>();
  plug->setComponentHandler(handler);
  HeadlessEditor editor(*plug);

  editor.Click(138, 317); // the Range read-out opens its text entry
  ASSERT_NE(editor.UI().GetControlInTextEntry(), nullptr);
  handler->Clear(); // the press's own empty edit
  Inside(*plug).mAccentChanged.store(true);
  plug->OnIdle();
  EXPECT_EQ(editor.UI().GetControlInTextEntry(), nullptr);
  editor.Key(EVirtualKey::Enter);
  EXPECT_TRUE(handler->Events().empty());

  // A rebuild while the settings menu is open (the idle tick goes on while a menu waits for the
  // user): the menu goes with its control, nobody is called back, and the pointer keeps working.
  auto& bar = dynamic_cast<PresetBarControl&>(*editor.UI().GetControl(FindPresetBar(editor.UI())));
  const IRECT settings = bar.GetZoneRects()[PresetBarControl::kZoneSettings - 1];
  editor.Click(settings.MW(), settings.MH());
  ASSERT_EQ(editor.UI().NPopupLevels(), 1);
  Inside(*plug).mAccentChanged.store(true);
  plug->OnIdle();
  EXPECT_EQ(editor.UI().NPopupLevels(), 0);
  editor.Frame();
  editor.Click(235, 348); // the group letter "C"
  EXPECT_EQ(plug->GetParam(kParamGroup)->Value(), 2.0);
}

TEST(EditorViews, ThePresetBarIsRedrawnWhenThePresetHasJustBecomeModified)
{
  PlugPtr plug = MakePlugWithEditor();
  HeadlessEditor editor(*plug);
  plug->SetCurrentPreset("Desk", false);
  plug->RestartPresetTracking(false);
  plug->OnIdle(); // the snapshot
  editor.Frame();
  IControl& bar = *editor.UI().GetControl(FindPresetBar(editor.UI()));
  EXPECT_FALSE(bar.IsDirty());
  plug->GetParam(kParamWeight)->Set(3.0);
  plug->OnIdle();
  EXPECT_TRUE(bar.IsDirty());
  editor.Frame();
  plug->OnIdle(); // still modified: nothing new to show
  EXPECT_FALSE(bar.IsDirty());
}

TEST(EditorViews, NoTextSpillsOutOfItsRectangle)
{
  // An update on offer narrows the title; the track's and the preset's names are long.
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / ("km-editor-texts-" + std::to_string(std::random_device{}()));
  kestrovanmixer::services::UpdateCheckConfig config;
  config.productSlug = "kestrovan-mixer";
  config.currentVersion = "1.0.0";
  config.dataFolder = folder;
  config.now = [] { return std::int64_t{1700000000}; };
  auto check = std::make_shared<kestrovanmixer::services::UpdateCheck>(std::move(config));
  ASSERT_TRUE(check->WriteState(
      {1700000000, R"({"kestrovan-mixer":{"version":"1.2.0","page":"/downloads/kestrovan-mixer"}})"}));
  check->Refresh();

  for (const bool meters : {false, true})
  {
    SCOPED_TRACE(meters ? "METERS" : "CONTROLS");
    PlugPtr plug = MakePlugWithEditor();
    Inside(*plug).mUpdateCheck = check;
    Inside(*plug).mMetersView = meters;
    Inside(*plug).mTrackLabel.Set("#12: Guest microphone at the left end of the stage");
    plug->SetCurrentPreset("Panel of four guests with a moderator in the middle", false);
    HeadlessEditor editor(*plug);
    plug->RefreshEditor();
    plug->ShowStatusLine();
    bool titleShortened = false;
    for (const IDrawCall& c : km_test::RecordFrame(editor))
    {
      if (c.op != "DrawText") continue;
      const IText style(c.args[0], c.color, c.font.c_str());
      EXPECT_LE(editor.UI().MeasureText(style, c.text.c_str()), c.rect.W() + 0.01f) << c.text;
      titleShortened |= c.text.rfind("#12: Guest", 0) == 0 && c.text.ends_with(kEllipsis);
    }
    EXPECT_TRUE(titleShortened);
  }
  fs::remove_all(folder);
}

} // namespace
