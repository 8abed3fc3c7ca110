// The voice floor handle: its drawing off, on and automatic, grabbing and jumping, the off zone at
// the bottom of the well, the automatic floor switched off as an edit of its own, and typed floors.

#include "editor/controls/VoiceFloorHandle.h"

#include "ControlsFixture.h"
#include "editor/controls/TypedValues.h"
#include "editor/controls/ValueTextControl.h"

namespace controls_test
{
namespace
{
using namespace kestrovanmixer::editor;

// The floor scale: 0 dB at the top of the well (y 150), -60 dB at its bottom (y 270).
struct FloorHandle : EditorTest
{
  FloorHandle()
  {
    Open(
        [this](IGraphics& g)
        {
          handle =
              new VoiceFloorHandle(IRECT(14, 150, 94, 295), kVoiceFloor, IRECT(42, 150, 66, 270), kAccent);
          g.AttachControl(handle, 9);
          handle->mAutoParamIdx = kAutoNoiseFloor;
          // Stands in for the pill bound to the automatic floor.
          autoPill = new ValueTextControl(IRECT(100, 10, 140, 30), kAutoNoiseFloor, IText(), IText(),
                                          [](double v) { return FormatSignedDb(v, false); });
          g.AttachControl(autoPill);
        });
  }

  void SetAuto(float floorDb)
  {
    handle->mAutoFloorDb = floorDb;
    dlg.SetFromHost(kAutoNoiseFloor, 1.0);
  }

  VoiceFloorHandle* handle = nullptr;
  ValueTextControl* autoPill = nullptr;
};

TEST_F(FloorHandle, DrawsOffOnAndAutomaticFloors)
{
  struct Case
  {
    double floorDb;
    bool automatic;
    IColor color;
    float y;
    const char* text;
  };
  const IColor off(90, 250, 250, 250);
  const Case cases[] = {{-80.0, false, off, 270.f, "floor off"},
                        {-70.0, false, kAccent, 270.f, "floor -70 dB"},
                        {-30.0, false, kAccent, 210.f, "floor -30 dB"},
                        {-30.0, true, off, 244.6f, "floor auto"}};
  ed->MouseMove(80, 160);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    dlg.SetFromHost(kVoiceFloor, c.floorDb);
    dlg.SetFromHost(kAutoNoiseFloor, 0.0);
    if (c.automatic) SetAuto(-47.3f);
    auto rec = RecordFrame(*ed);
    const auto dashes = rec->Find("DrawLine", c.color);
    ASSERT_EQ(dashes.size(), 5u);
    const float starts[5] = {40.f, 46.f, 52.f, 58.f, 64.f};
    for (size_t i = 0; i < 5; ++i)
    {
      EXPECT_FLOAT_EQ(dashes[i].rect.L, starts[i]);
      EXPECT_FLOAT_EQ(dashes[i].rect.R, std::min(68.f, starts[i] + 3.f));
      EXPECT_NEAR(dashes[i].rect.T, c.y, 1e-3);
    }
    EXPECT_EQ(rec->Find(c.automatic ? "DrawConvexPolygon" : "FillConvexPolygon", c.color).size(), 1u);
    EXPECT_EQ(rec->Find("FillRect", handle->mTextBackColor).size(), 1u);
    const auto texts = rec->Find("DrawText", handle->mLabelText.mFGColor);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, c.text);
  }
  // Without the pointer over it, no text.
  ed->MouseMove(300, 300);
  EXPECT_TRUE(RecordFrame(*ed)->Find("DrawText", handle->mLabelText.mFGColor).empty());
}

TEST_F(FloorHandle, PressNearTheGripKeepsItAndFartherJumps)
{
  // -50 dB stands at y 250: a press 8 above it takes the grip without moving it.
  ed->MouseDown(80, 242);
  EXPECT_EQ(dlg.Count("send", kVoiceFloor), 0);
  ed->MouseMove(80, 232, IMouseMod(true));
  ed->MouseUp(80, 232);
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"begin 8", "send 8 -45.00", "end 8"}));

  dlg.events.clear();
  ed->Click(80, 231); // 9 from the grip at 240: jumps to the pointer
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"begin 8", "send 8 -40.50", "end 8"}));

  // The last 2.4 units of the well switch the floor off; just above is the lowest dragged floor.
  dlg.events.clear();
  ed->Click(80, 267.5f);
  dlg.SetFromHost(kVoiceFloor, -20.0);
  ed->Click(80, 268);
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"begin 8", "send 8 -58.75", "end 8", "begin 8",
                                                  "send 8 -80.00", "end 8"}));
  EXPECT_TRUE(dlg.EditsSound());
}

TEST_F(FloorHandle, GrabbingTheAutomaticFloorSwitchesItOffAsItsOwnEdit)
{
  SetAuto(-47.3f);
  ASSERT_EQ(autoPill->GetValue(), 1.0);
  // Near the automatic floor (y 244.6): the manual floor starts there and follows the pointer.
  ed->Drag(80, 240, 80, 230, 1);
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"begin 8", "begin 10", "send 10 0.00", "end 10",
                                                  "send 8 -47.30", "send 8 -42.50", "end 8"}));
  EXPECT_EQ(dlg.Value(kAutoNoiseFloor), 0.0);
  EXPECT_EQ(autoPill->GetValue(), 0.0);
  EXPECT_FALSE(handle->IsAutoFloor());

  // Far from it: starts there, then jumps to the pointer.
  SetAuto(-47.3f);
  dlg.events.clear();
  ed->Click(80, 200);
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"begin 8", "begin 10", "send 10 0.00", "end 10",
                                                  "send 8 -47.30", "send 8 -25.00", "end 8"}));
  EXPECT_TRUE(dlg.EditsSound());
}

TEST_F(FloorHandle, TypedFloors)
{
  struct Case
  {
    const char* typed;
    bool automatic;
    double floorDb;
    bool autoAfter;
  };
  const Case cases[] = {{" OFF ", true, -80.0, false},
                        {"hello", true, -50.0, true},
                        {"-45,5", true, -45.5, false},
                        {"10", false, 0.0, false},
                        {"-100", false, -80.0, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.typed);
    dlg.SetFromHost(kAutoNoiseFloor, 0.0);
    ed->DoubleClick(80, 200);
    ASSERT_EQ(ed->UI().GetControlInTextEntry(), handle);
    EXPECT_EQ(ed->UI().GetTextEntryRect(), IRECT(14, 270, 94, 295));
    dlg.SetFromHost(kVoiceFloor, -50.0);
    if (c.automatic) SetAuto(-47.3f);
    ed->EnterText(c.typed);
    EXPECT_EQ(dlg.Value(kVoiceFloor), c.floorDb);
    EXPECT_EQ(handle->IsAutoFloor(), c.autoAfter);
  }
  EXPECT_TRUE(dlg.EditsSound());

  // The entry offers what is shown: "off" for the lowest floor.
  dlg.SetFromHost(kVoiceFloor, -80.0);
  ed->DoubleClick(80, 269);
  EXPECT_STREQ(ed->UI().GetTextEntryText(), "off");
}

} // namespace
} // namespace controls_test
