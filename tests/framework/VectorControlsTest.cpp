// The vector knob, slider and peak/average meter, and the stock text control.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "framework/igraphics/IVectorControls.h"

namespace km_test
{
namespace
{

// Without label, value or shadows, the control's drawing starts with its track arc, and drags act
// on the whole rectangle.
const IVStyle kPlain = DEFAULT_STYLE.WithShowLabel(false).WithShowValue(false).WithDrawShadows(false);

TEST(Knob, VerticalDragOfGearingTimesItsHeightSweepsTheRange)
{
  TestDelegate dlg;
  IVKnobControl* knob = nullptr;
  dlg.layout = [&](IGraphics& g)
  {
    knob = static_cast<IVKnobControl*>(g.AttachControl(
        new IVKnobControl(IRECT(0, 0, 40, 40), 0, "", kPlain, false, false, -135.f, 135.f, 0.f)));
  };
  HeadlessEditor ed(dlg);
  // Normalised 0.5 is 0 dB; the values below show the range is −10 to 10 dB.
  ASSERT_DOUBLE_EQ(knob->GetValue(), 0.5); // the parameter's value, 0 dB
  // Dragging up by 4 × 40 × 0.25 = 40 units, a quarter of gearing × height, adds 0.25 × 20 = 5 dB.
  ed.Drag(20, 20, 20, 20 - 4.f * 40.f * 0.25f, 8);
  EXPECT_NEAR(dlg.GetParam(0)->Value(), 5.0, 1e-9);
  EXPECT_EQ(dlg.events.front(), "begin 0");
  EXPECT_EQ(dlg.events.back(), "end 0");
  // No value reached the delegate outside a begin/end pair.
  EXPECT_EQ(dlg.sendsOutsideEdit, 0);

  ed.Drag(20, 20, 20, 400, 4); // far past the end
  EXPECT_DOUBLE_EQ(dlg.GetParam(0)->Value(), -10.0);

  // Fine: Shift moves ten times less.
  ed.Drag(20, 20, 20, 20 - 4.f * 40.f * 0.25f, 4, IMouseMod(true, false, true));
  // With Shift the same 40 units move 0.025 of the range, 0.5 dB, so −10 becomes −9.5.
  EXPECT_NEAR(dlg.GetParam(0)->Value(), -9.5, 1e-9);

  ed.DoubleClick(20, 20);
  EXPECT_DOUBLE_EQ(dlg.GetParam(0)->Value(), 0.0);
  ed.Wheel(20, 20, 1.f);
  EXPECT_NEAR(dlg.GetParam(0)->Value(), 0.2, 1e-9); // 1 % of 20 dB
  EXPECT_TRUE(dlg.EditsBalanced());
}

TEST(Knob, DrawsTheTrackFromTheAnchor)
{
  TestDelegate dlg;
  std::vector<IDrawCall> calls;
  dlg.layout = [&](IGraphics& g)
  {
    g.AttachControl(
        new IVKnobControl(IRECT(0, 0, 40, 40), 3, "", kPlain, false, false, -135.f, 135.f, -135.f));
  };
  HeadlessEditor ed(dlg);
  ed.UI().SetDrawRecorder(&calls);
  ed.Frame();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].op, "DrawArc");
  // The arc starts at the anchor of −135 and ends at −135 + 0.25 × 270 = −67.5, where normalised
  // 0.25 is parameter 3's value.
  EXPECT_EQ(calls[0].args[0], -135.f);
  EXPECT_FLOAT_EQ(calls[0].args[1], -135.f + 0.25f * 270.f);
}

TEST(Slider, PressOnTheTrackJumpsAndTheHandleIsGrabbedWhereItIs)
{
  TestDelegate dlg;
  IVSliderControl* slider = nullptr;
  dlg.layout = [&](IGraphics& g)
  {
    slider = static_cast<IVSliderControl*>(g.AttachControl(new IVSliderControl(
        IRECT(10, 0, 28, 100), 3, "", kPlain, true, EDirection::Vertical, 4.0, 18.f, 6.f)));
  };
  HeadlessEditor ed(dlg);
  // The handle's centre runs from 91 (value 0) to 9 (value 1).
  EXPECT_EQ(slider->mTrackBounds, IRECT(16, 9, 22, 91));
  ed.Click(19, 50);
  // (91 − 50) / 82 = 0.5.
  EXPECT_NEAR(dlg.GetParam(3)->Value(), 0.5, 1e-3);

  const IRECT handle = slider->GetHandleBounds();
  // Moving 8.2 up is 8.2 / 82 = 0.1. Keeping the 5-unit grab offset means the value does not jump
  // first, so 0.5 becomes 0.6.
  ed.Drag(19, handle.MH() + 5.f, 19, handle.MH() + 5.f - 8.2f, 2); // grabbed 5 below the centre
  EXPECT_NEAR(dlg.GetParam(3)->Value(), 0.6, 1e-3);
  EXPECT_TRUE(dlg.EditsBalanced());
}

TEST(PeakAvgMeter, RecordsAreBoundedToItsChannelsAndNonFiniteIsSilence)
{
  TestDelegate dlg;
  IVPeakAvgMeterControl<2>* meter = nullptr;
  dlg.layout = [&](IGraphics& g)
  {
    meter = static_cast<IVPeakAvgMeterControl<2>*>(g.AttachControl(
        new IVPeakAvgMeterControl<2>(IRECT(0, 0, 40, 100), "", kPlain, EDirection::Vertical, -60.f, 0.f), 2));
  };
  HeadlessEditor ed(dlg);
  using Record = iplug::ISenderData<2>;
  Record r;
  r.ctrlTag = 2;
  r.vals[0] = {1.f, 0.1f}; // peak 0 dB, average -20 dB
  r.vals[1] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  dlg.SendControlMsgFromDelegate(2, iplug::kUpdateMessage, sizeof(r), &r);
  // The average 0.1 is −20 dB, giving (−20 + 60) / 60 on the −60 to 0 scale; the peak is held
  // separately.
  EXPECT_NEAR(meter->GetValue(0), 40.0 / 60.0, 1e-6);
  EXPECT_NEAR(meter->mPeakValues[0], 1.f, 1e-6f);
  EXPECT_DOUBLE_EQ(meter->GetValue(1), 0.0);
  // A non-finite channel reads as silence: a value of 0 and a peak of minus infinity.
  EXPECT_TRUE(std::isinf(meter->mPeakValues[1]) && meter->mPeakValues[1] < 0.f);

  // A record that claims more channels, or an offset past the meter, writes nothing beyond it.
  r.nChans = 1000;
  r.chanOffset = 1;
  r.vals = {};
  r.vals[0] = {0.5f, 0.5f};
  dlg.SendControlMsgFromDelegate(2, iplug::kUpdateMessage, sizeof(r), &r);
  EXPECT_NEAR(meter->GetValue(0), 40.0 / 60.0, 1e-6);
  // Only channel 1 is written. 0.5 is about −6 dB, which gives about 0.9, and channel 0 is
  // untouched.
  EXPECT_GT(meter->GetValue(1), 0.8);
  r.chanOffset = -5;
  r.nChans = 2;
  dlg.SendControlMsgFromDelegate(2, iplug::kUpdateMessage, sizeof(r), &r);
  r.chanOffset = 7;
  dlg.SendControlMsgFromDelegate(2, iplug::kUpdateMessage, sizeof(r), &r);
  // Offsets of −5 and 7 fall outside the two channels, and channel 1 keeps its earlier value.
  EXPECT_GT(meter->GetValue(1), 0.8);

  // A short record is silence; other message tags are ignored; so is everything while disabled.
  dlg.SendControlMsgFromDelegate(2, iplug::kUpdateMessage, 4, &r);
  // A 4-byte record is too short to read, so the meter drops to silence.
  EXPECT_DOUBLE_EQ(meter->GetValue(0), 0.0);
  r.chanOffset = 0;
  dlg.SendControlMsgFromDelegate(2, 8001, sizeof(r), &r);
  meter->SetDisabled(true);
  dlg.SendControlMsgFromDelegate(2, iplug::kUpdateMessage, sizeof(r), &r);
  EXPECT_DOUBLE_EQ(meter->GetValue(0), 0.0);
  // Drawing after these records must still work.
  ed.Frame();
}

TEST(TextControl, SetStrRedrawsOnlyOnChange)
{
  TestDelegate dlg;
  ITextControl* text = nullptr;
  dlg.layout = [&](IGraphics& g)
  {
    g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    text = static_cast<ITextControl*>(
        g.AttachControl(new ITextControl(IRECT(0, 0, 100, 20), "a", IText(12.f, COLOR_WHITE)), 0));
  };
  HeadlessEditor ed(dlg);
  ed.Frame();
  text->SetStr("a");
  // The first frame has cleared the dirty flag, so re-setting the same string leaves it clean.
  EXPECT_FALSE(text->IsDirty());
  text->SetStr("b");
  EXPECT_TRUE(text->IsDirty());
  // The control is found through tag 0, which was given to AttachControl.
  EXPECT_STREQ(static_cast<ITextControl*>(ed.UI().GetControlWithTag(0))->GetStr(), "b");
}

} // namespace
} // namespace km_test
