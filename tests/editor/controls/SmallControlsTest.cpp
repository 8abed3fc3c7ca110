// The small controls through the layer's real dispatch: one host edit per press, the double-click
// decision, meter geometry, the lamp's halo, the view switch and the corner scaler.

#include <gtest/gtest.h>

#include "SmallControlsTestSupport.h"
#include "editor/controls/CornerScaleControl.h"
#include "editor/controls/GainMeterControl.h"
#include "editor/controls/GroupLettersControl.h"
#include "editor/controls/LightControl.h"
#include "editor/controls/PillToggleControl.h"
#include "editor/controls/RideMeterControl.h"
#include "editor/controls/ViewSwitchControl.h"

using namespace kestrovanmixer::editor;

namespace km_controls_test
{
namespace
{

using Events = std::vector<std::string>;

const IColor kAccent(255, 200, 80, 20);
const IText kText(12.f, IColor(255, 250, 250, 250), "Roboto-Regular");

// Points the delegate's layout at one control, which is attached when the HeadlessEditor is built.
// Returns the pointer with its own type so tests can reach the control's methods.
template <typename Control>
Control* Attach(StandInDelegate& dlg, Control* control)
{
  dlg.layout = [control](IGraphics& g) { g.AttachControl(control); };
  return control;
}

TEST(GainMeter, BarRunsFromTheZeroMarkBrightAboveAndDimmedBelow)
{
  StandInDelegate dlg;
  auto* meter = Attach(dlg, new GainMeterControl(IRECT(475, 150, 505, 300), kAccent));
  HeadlessEditor ed(dlg);
  // The meter starts at 0 dB: 30 of the 42 dB between -30 and +12.
  EXPECT_FLOAT_EQ(static_cast<float>(meter->GetValue()), 30.f / 42.f);

  // The well is (478,150,502,300); its inner column (480,152,500,298) puts 0 dB at 298 - 146 * 5/7.
  const float zeroY = 298.f - 146.f * 30.f / 42.f;
  struct Case
  {
    double value;
    bool bar;
    IRECT rect;
    IColor color;
  };
  // At 0 dB only the zero line is drawn. At +12 dB the bar runs from the column top, 152, down to
  // zeroY (about 193.71). At -30 dB it runs from zeroY down to 298, with the accent's channels
  // 200, 80, 20 scaled to 80, 32, 8.
  for (const Case& c :
       {Case{30.0 / 42.0, false, {}, {}}, Case{1.0, true, IRECT(480, 152, 500, zeroY), kAccent},
        // -30 dB: a cut, filled to the bottom at 40 % of the accent.
        Case{0.0, true, IRECT(480, zeroY, 500, 298), IColor(255, 80, 32, 8)}})
  {
    SCOPED_TRACE(c.value);
    meter->SetValueFromDelegate(c.value);
    const auto fills = CallsOf(RecordDraw(ed, *meter), "FillRect");
    // When present, the bar is the first fill and the zero line the last.
    ASSERT_EQ(fills.size(), c.bar ? 2u : 1u);
    if (c.bar)
    {
      EXPECT_EQ(fills[0].color, c.color);
      EXPECT_NEAR(fills[0].rect.L, c.rect.L, 1e-3f);
      EXPECT_NEAR(fills[0].rect.T, c.rect.T, 1e-3f);
      EXPECT_NEAR(fills[0].rect.R, c.rect.R, 1e-3f);
      EXPECT_NEAR(fills[0].rect.B, c.rect.B, 1e-3f);
    }
    // The zero line always, 3 units beyond the well on each side.
    EXPECT_NEAR(fills.back().rect.L, 475.f, 1e-3f);
    EXPECT_NEAR(fills.back().rect.R, 505.f, 1e-3f);
    EXPECT_NEAR(fills.back().rect.MH(), zeroY, 1e-3f);
  }

  // Probes: accent just under the top at +12 dB, black well far below the mark.
  meter->SetValueFromDelegate(1.0);
  ed.Frame();
  // y = 160 is inside the +12 dB bar; y = 250 is below zeroY, so the well colour shows there.
  EXPECT_EQ(ed.Pixel(490, 160), kAccent);
  EXPECT_EQ(ed.Pixel(490, 250), IColor(255, 15, 15, 15));
}

TEST(RideMeter, BarGrowsUpOrDownFromTheCentreLine)
{
  StandInDelegate dlg;
  auto* meter = Attach(dlg, new RideMeterControl(IRECT(414, 150, 442, 300), kAccent));
  HeadlessEditor ed(dlg);
  // A value of 0.5 is 0 dB; the range is ±18 dB, mapped as 0.5 + dB / 36.
  EXPECT_DOUBLE_EQ(meter->GetValue(), 0.5);

  // The column is 8 wide about x = 428, from 150 to 300; its middle is 225.
  struct Case
  {
    double rideDb;
    bool bar;
    IRECT rect;
    IColor color;
  };
  // -0.01 dB draws no bar, and ±18 dB fills a whole 75-unit half. Cuts use light grey instead of
  // the accent. +2 dB rises 75 * 2 / 18, about 8.33 units above 225.
  for (const Case& c : {Case{0.0, false, {}, {}}, Case{-0.01, false, {}, {}},
                        Case{18.0, true, IRECT(424, 150, 432, 225), kAccent},
                        Case{-18.0, true, IRECT(424, 225, 432, 300), IColor(255, 240, 240, 240)},
                        Case{2.0, true, IRECT(424, 225 - 75 * 2 / 18.f, 432, 225), kAccent}})
  {
    SCOPED_TRACE(c.rideDb);
    meter->SetValueFromDelegate(0.5 + c.rideDb / 36.0);
    const auto fills = CallsOf(RecordDraw(ed, *meter), "FillRect");
    // The first fill is the background column and the last is the 1-unit centre line, 12 units
    // wide; a bar, if any, sits between them.
    ASSERT_EQ(fills.size(), c.bar ? 3u : 2u);
    EXPECT_EQ(fills.front().rect, IRECT(424, 150, 432, 300));
    if (c.bar)
    {
      EXPECT_EQ(fills[1].color, c.color);
      EXPECT_NEAR(fills[1].rect.T, c.rect.T, 1e-3f);
      EXPECT_NEAR(fills[1].rect.B, c.rect.B, 1e-3f);
      EXPECT_EQ(fills[1].rect.L, c.rect.L);
      EXPECT_EQ(fills[1].rect.R, c.rect.R);
    }
    EXPECT_EQ(fills.back().rect, IRECT(422, 224.5f, 434, 225.5f));
  }
}

TEST(LeaderLamp, HaloShowsOutsideTheLampAndGoesWithIt)
{
  StandInDelegate dlg;
  auto* lamp = Attach(dlg, new LightControl(IRECT(460, 131.6f, 468, 139.6f), kAccent));
  // At a screen scale of 2 the halo, 2 units around the lamp, is 4 pixels wide: (464, 130.5) lies in
  // its middle above the lamp, clear of both edges.
  HeadlessEditor ed(dlg, 2.f);
  ed.Frame();
  EXPECT_TRUE(IsBlack(ed.Pixel(464, 130.5f)));
  EXPECT_NEAR(ed.Pixel(464, 135.6f).R, 40, 1); // unlit: (41,250,250,250) over black

  lamp->SetValueFromDelegate(1.0);
  ed.Frame();
  // Lit, the lamp's middle is the accent itself, and the halo above it is a partial blend of the
  // accent over black.
  EXPECT_EQ(ed.Pixel(464, 135.6f), kAccent);
  const IColor halo = ed.Pixel(464, 130.5f);
  EXPECT_GT(halo.R, 20);
  EXPECT_LT(halo.R, 100);

  lamp->SetValueFromDelegate(0.0);
  ed.Frame();
  // Switched off, the lamp loses its halo too.
  EXPECT_TRUE(IsBlack(ed.Pixel(464, 130.5f)));
}

TEST(GroupLetters, PressOnACellSelectsItAsOneHostEdit)
{
  StandInDelegate dlg;
  auto* letters =
      Attach(dlg, new GroupLettersControl(IRECT(162, 336, 278, 360), kParamGroup, kText, kAccent));
  HeadlessEditor ed(dlg);
  // Cells: (162..188), (192..218), (222..248), (252..278).
  struct Case
  {
    float x;
    const char* sent;
  };
  // The four letters map to 0, 1/3, 2/3 and 1. The press at 162 is on A's left edge and 217.9 is
  // just inside B's right edge. Each press is one begin, send and end.
  for (const Case& c : {Case{230, "0.667"}, Case{162, "0.000"}, Case{217.9f, "0.333"}, Case{277, "1.000"}})
  {
    SCOPED_TRACE(c.x);
    dlg.events.clear();
    ed.Click(c.x, 348);
    EXPECT_EQ(dlg.events, (Events{"begin 2", std::string("send 2 ") + c.sent, "end 2"}));
    // The control's own value follows what it sent.
    EXPECT_EQ(FormatFixed(letters->GetValue(), 3), c.sent);
  }

  // A press in a gap sends nothing.
  for (float x : {190.f, 219.f, 250.f})
  {
    dlg.events.clear();
    ed.Click(x, 348);
    // The gesture still opens and closes but sends nothing; the value stays at 1 from the last
    // press on D.
    EXPECT_EQ(dlg.events, (Events{"begin 2", "end 2"})) << x;
    EXPECT_DOUBLE_EQ(letters->GetValue(), 1.0);
  }
}

TEST(GroupLetters, DoubleClickOnCStaysOnC)
{
  StandInDelegate dlg;
  auto* letters =
      Attach(dlg, new GroupLettersControl(IRECT(162, 336, 278, 360), kParamGroup, kText, kAccent));
  HeadlessEditor ed(dlg);
  // Both presses of the double click land on C and each sends it, so the group ends on C.
  ed.DoubleClick(230, 348);
  EXPECT_EQ(dlg.events, (Events{"begin 2", "send 2 0.667", "end 2", "begin 2", "send 2 0.667", "end 2"}));
  EXPECT_NEAR(letters->GetValue(), 2.0 / 3.0, 1e-9);
  // The parameter itself holds the enum index 2, not the normalized 2/3.
  EXPECT_NEAR(dlg.GetParam(kParamGroup)->Value(), 2.0, 1e-9);
}

TEST(GroupLetters, HalfwayValueSelectsC)
{
  StandInDelegate dlg;
  auto* letters =
      Attach(dlg, new GroupLettersControl(IRECT(162, 336, 278, 360), kParamGroup, kText, kAccent));
  HeadlessEditor ed(dlg);
  // 0.5 lies halfway between B (1/3) and C (2/3); the tie goes to C.
  letters->SetValueFromDelegate(0.5);
  const auto calls = RecordDraw(ed, *letters);
  const auto fills = CallsOf(calls, "FillRoundRect");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].rect, IRECT(222, 336, 248, 360));
  // Only the selected cell gets a fill, the accent at alpha 66, while all four letters are still
  // drawn.
  EXPECT_EQ(fills[0].color, kAccent.WithAlpha(66));
  const auto texts = CallsOf(calls, "DrawText");
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[2].text, "C");
  EXPECT_EQ(texts[2].rect, IRECT(222, 336, 248, 360));
}

struct PillCase
{
  const char* name;
  bool litWhenOff;
};

TEST(PillToggle, EachPressFlipsTheSwitchAsOneHostEdit)
{
  StandInDelegate dlg;
  auto* pill = Attach(dlg, new PillToggleControl(IRECT(336, 336, 423, 360), kParamPriority, "PRIORITY",
                                                 "PRIORITY", kText, 1.f, kAccent, false));
  HeadlessEditor ed(dlg);
  // The pill starts off, so the first press sends 1.
  ed.Click(380, 348);
  EXPECT_EQ(dlg.events, (Events{"begin 4", "send 4 1.000", "end 4"}));
  EXPECT_DOUBLE_EQ(pill->GetValue(), 1.0);

  // Any button.
  dlg.events.clear();
  // IMouseMod(false, true) is a right-button press, and it flips the switch the same way.
  ed.Click(380, 348, IMouseMod(false, true));
  EXPECT_EQ(dlg.events, (Events{"begin 4", "send 4 0.000", "end 4"}));

  // A double click flips twice and ends where it started; it is never a reset to the default.
  pill->SetValueFromDelegate(1.0);
  dlg.events.clear();
  ed.DoubleClick(380, 348);
  EXPECT_EQ(dlg.events, (Events{"begin 4", "send 4 0.000", "end 4", "begin 4", "send 4 1.000", "end 4"}));
  EXPECT_DOUBLE_EQ(pill->GetValue(), 1.0);
}

TEST(PillToggle, BypassPillReadsActiveAndLitWhileOff)
{
  StandInDelegate dlg;
  auto* pill = Attach(dlg, new PillToggleControl(IRECT(418, 43, 514, 73), kParamBypass, "ACTIVE", "BYPASSED",
                                                 kText, 1.f, kAccent.WithAlpha(128), true));
  HeadlessEditor ed(dlg);
  struct Case
  {
    double value;
    const char* text;
    IColor dot, outline;
  };
  // Off, the dot is drawn in the full accent even though the pill was given it at alpha 128.
  // Bypassed, the dot and outline both drop to near-white at alpha 56.
  for (const Case& c : {Case{0.0, "ACTIVE", kAccent, IColor(107, 250, 250, 250)},
                        Case{1.0, "BYPASSED", IColor(56, 250, 250, 250), IColor(56, 250, 250, 250)}})
  {
    SCOPED_TRACE(c.text);
    pill->SetValueFromDelegate(c.value);
    const auto calls = RecordDraw(ed, *pill);
    const auto texts = CallsOf(calls, "DrawText"), dots = CallsOf(calls, "FillEllipse"),
               outlines = CallsOf(calls, "DrawRoundRect");
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_EQ(dots.size(), 1u);
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(texts[0].text, c.text);
    EXPECT_EQ(dots[0].color, c.dot);
    EXPECT_EQ(outlines[0].color, c.outline);
    // The dot, 5 across, starts 0.6 half-heights (9 units) in; the text is centred right of it.
    EXPECT_EQ(dots[0].rect, IRECT(427, 55.5f, 432, 60.5f));
    // The text runs from the dot's right edge to 9 units before R: 514 - 9 = 505.
    EXPECT_EQ(texts[0].rect, IRECT(432, 43, 505, 73));
  }
}

TEST(ViewSwitch, PressOnTheOtherSideSwitchesAndCallsBack)
{
  StandInDelegate dlg;
  std::vector<bool> calls;
  auto* view = Attach(dlg, new ViewSwitchControl(IRECT(256, 43, 408, 73), "CONTROLS", "METERS", 78.f, kText,
                                                 kAccent, IColor(82, 250, 250, 250),
                                                 IColor(107, 250, 250, 250), IColor(255, 10, 10, 10), false,
                                                 [&calls](bool right) { calls.push_back(right); }));
  HeadlessEditor ed(dlg);
  // The sides meet at L + 3 + 78 + 1 = 338.
  struct Step
  {
    float x;
    bool right;
    std::vector<bool> calls;
  };
  // x = 338 still counts as the left side, so nothing changes. 338.5 switches right and calls back
  // true. 390 is already right and calls nothing. 300 goes back left, calling back false.
  for (const Step& s : {Step{338, false, {}}, Step{338.5f, true, {true}}, Step{390, true, {true}},
                        Step{300, false, {true, false}}})
  {
    SCOPED_TRACE(s.x);
    ed.Click(s.x, 58);
    EXPECT_EQ(view->IsRightSide(), s.right);
    EXPECT_EQ(calls, s.calls);
  }
  // The switch is not a parameter, so no host edit is made.
  EXPECT_TRUE(dlg.events.empty());

  // The knob sits on the chosen half; the label on it is drawn dark.
  ed.Click(390, 58);
  const auto drawn = RecordDraw(ed, *view);
  const auto knob = CallsOf(drawn, "FillRoundRect");
  ASSERT_EQ(knob.size(), 1u);
  // The knob is inset 3 from the top, bottom and right (46, 70, 405) and starts 1 past the meeting
  // point 338.
  EXPECT_EQ(knob[0].rect, IRECT(339, 46, 405, 70));
  const auto labels = CallsOf(drawn, "DrawText");
  ASSERT_EQ(labels.size(), 2u);
  // The unselected label takes the 107-alpha colour; the one under the knob takes the dark colour.
  EXPECT_EQ(labels[0].color, IColor(107, 250, 250, 250));
  EXPECT_EQ(labels[1].text, "METERS");
  EXPECT_EQ(labels[1].color, IColor(255, 10, 10, 10));
}

struct CornerTest : ::testing::Test
{
  // The corner scaler's drag in window pixels from its centre, in one move.
  static void DragBy(HeadlessEditor& ed, float dxPx, float dyPx)
  {
    ed.MouseDown(534, 420);
    const float s = ed.UI().GetTotalScale();
    ed.UI().OnPlatformMouseMove(534 * s + dxPx, 420 * s + dyPx, IMouseMod(true));
    ed.UI().OnPlatformMouseUp(534 * s + dxPx, 420 * s + dyPx, IMouseMod(true));
    // A full second passes after the release, far more than the 0.05 that the double-click test
    // leaves between presses.
    ed.Advance(1.0);
  }
};

TEST_F(CornerTest, DragScalesByTheLargerMovementWithinLimits)
{
  struct Case
  {
    float startScale, dxPx, dyPx, expected;
  };
  // The new width is the start width plus the larger movement. 542 + 100 = 642, and max(10, 50)
  // gives 592. At 1.5, 813 + 150 = 963. The last two cases are clamped to 2 and to 0.75, since 542
  // - 300 would be 242.
  for (const Case& c :
       {Case{1.f, 100, 0, 642.f / 542.f}, Case{1.f, 10, 50, 592.f / 542.f}, Case{1.5f, 150, 0, 963.f / 542.f},
        Case{1.f, 2000, 0, 2.f}, Case{1.f, -300, -300, 0.75f}})
  {
    SCOPED_TRACE(testing::Message() << c.startScale << " " << c.dxPx << "," << c.dyPx);
    StandInDelegate dlg(c.startScale);
    Attach(dlg, new CornerScaleControl(IRECT(528, 414, 540, 426), 542.f));
    HeadlessEditor ed(dlg);
    DragBy(ed, c.dxPx, c.dyPx);
    EXPECT_NEAR(ed.UI().GetDrawScale(), c.expected, 1e-5f);
    // Only the draw scale changes; the editor stays 542 units wide.
    EXPECT_EQ(ed.UI().Width(), 542);
  }
}

TEST_F(CornerTest, KeepsFollowingAcrossResizesAndDoubleClickReturnsToOne)
{
  StandInDelegate dlg;
  Attach(dlg, new CornerScaleControl(IRECT(528, 414, 540, 426), 542.f));
  HeadlessEditor ed(dlg);
  // Two steps of 100 window pixels: the second is read at the new scale and still counts 100.
  ed.MouseDown(534, 420);
  // This second move is read at the new scale of 634/542 and still adds 100 pixels: 542 + 200 =
  // 742, which the delegate receives as its width.
  ed.UI().OnPlatformMouseMove(634, 420, IMouseMod(true));
  ed.UI().OnPlatformMouseMove(734, 420, IMouseMod(true));
  ed.UI().OnPlatformMouseUp(734, 420, IMouseMod(true));
  ed.Advance(1.0);
  EXPECT_NEAR(ed.UI().GetDrawScale(), 742.f / 542.f, 1e-5f);
  EXPECT_EQ(dlg.mEditorWidth, 742);

  // A double click returns the draw scale to 1.
  ed.DoubleClick(534, 420);
  EXPECT_FLOAT_EQ(ed.UI().GetDrawScale(), 1.f);

  // A double click whose second press is then moved a little stays near 1, not at the first
  // press's size.
  DragBy(ed, 270, 0); // about 1.5
  const float s = ed.UI().GetTotalScale();
  ed.MouseDown(534, 420);
  ed.MouseUp(534, 420);
  ed.Advance(0.05);
  ed.MouseDown(534, 420);
  // The pointer keeps its window position across the resize.
  ed.UI().OnPlatformMouseMove(534 * s + 1, 420 * s, IMouseMod(true));
  ed.UI().OnPlatformMouseUp(534 * s + 1, 420 * s, IMouseMod(true));
  // The second press resets the width to 542 pixels, and the 1-pixel move counts from there:
  // 543/542.
  EXPECT_NEAR(ed.UI().GetDrawScale(), 543.f / 542.f, 1e-5f);
}

TEST_F(CornerTest, HoverShowsTheResizeCursorAndBrightensTheTriangle)
{
  StandInDelegate dlg;
  auto* corner = Attach(dlg, new CornerScaleControl(IRECT(528, 414, 540, 426), 542.f));
  HeadlessEditor ed(dlg);
  // A hand cursor is set first, so the test can see it restored when the pointer leaves.
  ed.UI().SetMouseCursor(ECursor::HAND);
  ed.MouseMove(536, 424);
  EXPECT_EQ(ed.Platform().mCursor, ECursor::SIZENWSE);
  auto tri = CallsOf(RecordDraw(ed, *corner), "FillConvexPolygon");
  ASSERT_EQ(tri.size(), 1u);
  // Hovered, the triangle is drawn at alpha 90; otherwise at alpha 36.
  EXPECT_EQ(tri[0].color, IColor(90, 250, 250, 250));

  ed.MouseMove(100, 100);
  EXPECT_EQ(ed.Platform().mCursor, ECursor::HAND);
  tri = CallsOf(RecordDraw(ed, *corner), "FillConvexPolygon");
  ASSERT_EQ(tri.size(), 1u);
  EXPECT_EQ(tri[0].color, IColor(36, 250, 250, 250));
}

} // namespace
} // namespace km_controls_test
