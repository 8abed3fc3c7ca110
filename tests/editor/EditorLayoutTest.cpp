// The editor opened headless through the plug-in: its drawing scale, its controls and tags, the
// idle steps that write into it, and the host's resizes.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "editor/EditorTags.h"
#include "editor/controls/PillToggleControl.h"
#include "framework/igraphics/HeadlessEditor.h"
#include "tests/editor/MixerEditorFixture.h"
#include "tools/host/AttributeList.h"
#include "tools/host/Utf16.h"

using namespace kestrovanmixer::editor;
using namespace kestrovanmixer::plugin;

namespace
{

using namespace iplug::igraphics;

std::string TextOf(IGraphics& ui, int tag)
{
  auto* control = dynamic_cast<ITextControl*>(ui.GetControlWithTag(tag));
  return control ? control->GetStr() : "<none>";
}

// What a layout built, control by control: kind, tag, group and rectangle.
using ControlRecord = std::tuple<std::string, int, std::string, float, float, float, float>;
// Keeps the visiting order and the dynamic type name, so two layouts compare equal only when they
// built the same kinds in the same order, tags, groups and places.
std::vector<ControlRecord> Controls(IGraphics& ui)
{
  std::vector<ControlRecord> records;
  ui.ForAllControls(
      [&](IControl& c)
      {
        const IRECT& r = c.GetRECT();
        records.emplace_back(typeid(c).name(), c.GetTag(), c.GetGroup(), r.L, r.T, r.R, r.B);
      });
  return records;
}

// The host names the channel, as a plain VST3 host does.
void SetChannelName(KestrovanMixer& plug, const std::string& name, int index)
{
  using namespace Steinberg;
  // The name travels as UTF-16 under the channel-name key and the index under the channel-index
  // key. A refusal is a fatal failure, but it returns only from this helper.
  auto list = kmhost::MakeHostObject<kmhost::AttributeList>();
  list->setString(Vst::ChannelContext::kChannelNameKey, kmhost::ToUtf16(name).c_str());
  list->setInt(Vst::ChannelContext::kChannelIndexKey, index);
  ASSERT_EQ(plug.setChannelContextInfos(list), kResultOk);
}

PillToggleControl& BypassPill(IGraphics& ui)
{
  PillToggleControl* pill = nullptr;
  // The last control bound to the bypass parameter wins, and it must be a PillToggleControl,
  // because the result is dereferenced.
  ui.ForControlWithParam(kParamBypass, [&](IControl& c) { pill = dynamic_cast<PillToggleControl*>(&c); });
  return *pill;
}

// The stored size is in physical pixels, so the draw scale is the stored width over the screen
// scale times 542. For example, 1084 / (2 × 542) = 1 and 813 / (1 × 542) = 1.5, while a zero width
// or height leaves the scale at 1.
TEST(EditorLayout, InitialDrawScaleFitsTheStoredSizeToTheScreenScale)
{
  struct Case
  {
    int width, height;
    float screenScale, drawScale;
  };
  const Case cases[] = {{1084, 856, 2.f, 1.f}, {813, 642, 1.f, 1.5f}, {0, 856, 1.f, 1.f}, {542, 0, 1.f, 1.f}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.screenScale);
    PlugPtr plug = MakePlugWithEditor();
    // Size and screen scale are set before the editor is built, because the draw scale is taken
    // from them when it opens.
    plug->mEditorWidth = c.width;
    plug->mEditorHeight = c.height;
    Inside(*plug).mScreenScale = c.screenScale;
    HeadlessEditor editor(*plug, c.screenScale);
    EXPECT_FLOAT_EQ(editor.UI().GetDrawScale(), c.drawScale);
  }
}

TEST(EditorLayout, OpeningTwiceBuildsTheSameControlsWithTheTitleAtOnce)
{
  PlugPtr plug = MakePlugWithEditor();
  // The label is set before opening, so the title must show it without an idle tick.
  Inside(*plug).mTrackLabel.Set("#3: Lectern");
  std::vector<ControlRecord> first;
  {
    HeadlessEditor editor(*plug);
    first = Controls(editor.UI());
    EXPECT_EQ(TextOf(editor.UI(), kCtrlTagTitle), "#3: Lectern");
    EXPECT_FALSE(editor.UI().GetLayoutOnResize());
  }
  // An empty label falls back to the product name, while the controls built stay the same.
  Inside(*plug).mTrackLabel.Set("");
  HeadlessEditor editor(*plug);
  EXPECT_EQ(Controls(editor.UI()), first);
  EXPECT_EQ(TextOf(editor.UI(), kCtrlTagTitle), "KESTROVAN-MIXER");
  for (int tag : {kCtrlTagTitle, kCtrlTagStatus, kCtrlTagGainText, kCtrlTagGroupLabel})
    EXPECT_NE(editor.UI().GetControlWithTag(tag), nullptr) << tag;
}

TEST(EditorLayout, StatusLineIsWrittenOnceAfterOpeningAndAfterARebuild)
{
  PlugPtr plug = MakePlugWithEditor();
  HeadlessEditor editor(*plug);
  // The status line stays empty until the first idle tick.
  EXPECT_EQ(TextOf(editor.UI(), kCtrlTagStatus), "");
  plug->OnIdle();
  EXPECT_EQ(TextOf(editor.UI(), kCtrlTagStatus), "Kestrovan-mixer 1.0.0 \xC2\xB7 0 samples latency");
  // Unchanged text is not written again.
  dynamic_cast<ITextControl*>(editor.UI().GetControlWithTag(kCtrlTagStatus))->SetStr("overwritten");
  // The text has not changed, so this tick leaves the overwritten string in place: the refresh
  // compares with what it last wrote, not with the control's contents.
  plug->OnIdle();
  EXPECT_EQ(TextOf(editor.UI(), kCtrlTagStatus), "overwritten");
  // A rebuild makes a new, empty status line, which the next tick fills.
  Inside(*plug).mAccentChanged.store(true);
  // The accent flag makes this tick rebuild the controls, and the same tick fills the new status
  // line.
  plug->OnIdle();
  EXPECT_EQ(TextOf(editor.UI(), kCtrlTagStatus), "Kestrovan-mixer 1.0.0 \xC2\xB7 0 samples latency");
}

TEST(EditorLayout, AccentRebuildKeepsTheShownViewAndTheTitle)
{
  PlugPtr plug = MakePlugWithEditor();
  SetChannelName(*plug, "Desk", 2);
  HeadlessEditor editor(*plug);
  plug->OnIdle();
  // The host's channel name and index reach the title only after an idle tick.
  EXPECT_EQ(TextOf(editor.UI(), kCtrlTagTitle), "#2: Desk");
  plug->SetMetersView(true);
  const IControl* before = editor.UI().GetControlWithTag(kCtrlTagGroupLabel);
  ASSERT_NE(before, nullptr);
  EXPECT_TRUE(before->IsHidden());
  Inside(*plug).mAccentChanged.store(true);
  plug->OnIdle();
  // The control is looked up again after the rebuild, which hides it again because the meters view
  // is kept.
  const IControl* after = editor.UI().GetControlWithTag(kCtrlTagGroupLabel);
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(after->IsHidden());
  EXPECT_TRUE(Inside(*plug).mMetersView);
  EXPECT_EQ(TextOf(editor.UI(), kCtrlTagTitle), "#2: Desk");
  // The tick that rebuilt also cleared the flag.
  EXPECT_FALSE(Inside(*plug).mAccentChanged.load());
  plug->SetMetersView(false);
  EXPECT_FALSE(after->IsHidden());

  // Another accent colours the new controls.
  const auto bypassDot = [&] { return BypassPill(editor.UI()).mDotLitColor; };
  EXPECT_EQ(bypassDot(), IColor(255, 21, 232, 121));
  plug->SetAccentIndex(1);
  // The new accent index takes effect only at the next idle tick.
  plug->OnIdle();
  EXPECT_EQ(bypassDot(), IColor(255, 233, 21, 90));
}

TEST(EditorLayout, HostResizeRescalesTheDrawingAndStoresTheConstrainedSize)
{
  struct Case
  {
    float screenScale;
    int width, height;
    float drawScale;
    int storedWidth, storedHeight;
  };
  // At screen scale 1, a 1000-wide window gives draw scale 1000 / 542. The height is stored as 428
  // × 1000 / 542 ≈ 789.7, rounded to 790, which keeps the ratio. At 407×321 the host's size is
  // stored unchanged even though the scale is raised.
  const Case cases[] = {
      {2.f, 1084, 856, 1.f, 1084, 856}, {2.f, 2168, 1712, 2.f, 2168, 1712},
      {1.f, 813, 642, 1.5f, 813, 642},  {1.f, 1000, 800, 1000.f / 542.f, 1000, 790},
      {2.f, 407, 321, 0.5f, 407, 321}, // 0.375 is raised to the framework's least scale
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.screenScale);
    PlugPtr plug = MakePlugWithEditor();
    HeadlessEditor editor(*plug, c.screenScale);
    plug->OnParentWindowResize(c.width, c.height);
    EXPECT_NEAR(editor.UI().GetDrawScale(), c.drawScale, 1e-3f);
    EXPECT_EQ(plug->mEditorWidth, c.storedWidth);
    EXPECT_EQ(plug->mEditorHeight, c.storedHeight);
    // A host resize never changes the recorded screen scale.
    EXPECT_FLOAT_EQ(Inside(*plug).mScreenScale, c.screenScale);
  }
}

TEST(EditorLayout, HostResizeWithinTheThresholdOnlyStoresAndAClosedEditorIgnoresIt)
{
  PlugPtr plug = MakePlugWithEditor();
  // With no editor open the resize is ignored, and the default 542×428 stays.
  plug->OnParentWindowResize(813, 642);
  EXPECT_EQ(plug->mEditorWidth, 542);
  EXPECT_EQ(plug->mEditorHeight, 428);

  HeadlessEditor editor(*plug, 2.f);
  plug->OnParentWindowResize(1085, 857); // 1085 / 1084 and 857 / 856: less than 0.001 above 1
  // The draw scale stays at 1, yet the host's exact numbers are stored.
  EXPECT_FLOAT_EQ(editor.UI().GetDrawScale(), 1.f);
  EXPECT_EQ(plug->mEditorWidth, 1085);
  EXPECT_EQ(plug->mEditorHeight, 857);
}

TEST(EditorLayout, SizeRulesTakeTheScreenScaleOfTheOpenEditor)
{
  PlugPtr plug = MakePlugWithEditor();
  HeadlessEditor editor(*plug, 2.f);
  ASSERT_FLOAT_EQ(Inside(*plug).mScreenScale, 1.f); // not yet seen by an idle tick
  int width = 2000, height = 2000;
  // It returns false yet adjusts the height to keep the ratio: 2000 × 428 / 542 ≈ 1579. The width
  // passes because the open editor's screen scale of 2 is used even though mScreenScale still
  // reads 1.
  EXPECT_FALSE(plug->ConstrainEditorResize(width, height));
  EXPECT_EQ(width, 2000);
  EXPECT_EQ(height, 1579);
  plug->OnIdle();
  EXPECT_FLOAT_EQ(Inside(*plug).mScreenScale, 2.f);
}

TEST(EditorLayout, StateCarriesTheOpenEditorsSizeWithoutTheScreenScale)
{
  PlugPtr plug = MakePlugWithEditor();
  HeadlessEditor editor(*plug, 2.f);
  plug->OnParentWindowResize(1626, 1284); // draw scale 1.5 on a screen scale of 2
  iplug::IByteChunk chunk;
  ASSERT_TRUE(plug->SerializeState(chunk));
  int32_t width = 0, height = 0;
  // Get returns the next read position: width at 12 and height after it, ending at 20, so both are
  // 4-byte fields. They hold 1626 / 2 and 1284 / 2, the size divided by the screen scale.
  EXPECT_EQ(chunk.Get(&height, chunk.Get(&width, 12)), 20);
  EXPECT_EQ(width, 813);
  EXPECT_EQ(height, 642);
}

TEST(EditorLayout, PresetMessagesAreMessageBoxesOnlyWhileTheEditorIsOpen)
{
  PlugPtr plug = MakePlugWithEditor();
  EXPECT_EQ(Inside(*plug).mPresetMessages, nullptr);
  int yes = 0;
  {
    HeadlessEditor editor(*plug);
    ASSERT_NE(Inside(*plug).mPresetMessages, nullptr);
    PresetMessages& messages = *Inside(*plug).mPresetMessages;
    messages.ShowMessage("Load preset", "Could not load it.");
    // Asked while the message is open, the question waits for it; its answer comes later.
    messages.AskYesNo("Save preset", "Replace it?", [&] { ++yes; });
    EXPECT_STREQ(editor.UI().GetMessageBoxText(), "Could not load it.");
    // Dismissing the message brings up the question that waited behind it.
    editor.AnswerMessageBox(kOK);
    EXPECT_STREQ(editor.UI().GetMessageBoxText(), "Replace it?");
    EXPECT_EQ(yes, 0);
    editor.AnswerMessageBox(kYES);
    EXPECT_EQ(yes, 1);
    messages.AskYesNo("Save preset", "Replace it?", [&] { ++yes; });
    // "No" runs no callback.
    editor.AnswerMessageBox(kNO);
    // A question still open when the editor closes is never answered.
    messages.AskYesNo("Save preset", "Replace it?", [&] { ++yes; });
  }
  // Only the single "yes" ran: the question left open at closing was dropped.
  EXPECT_EQ(yes, 1);
  // Closing the editor takes the message boxes away again.
  EXPECT_EQ(Inside(*plug).mPresetMessages, nullptr);
}

} // namespace
