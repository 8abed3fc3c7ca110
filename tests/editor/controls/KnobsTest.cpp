// The Output and Input knobs and the dot sliders: knob geometry and value pill, Alt-click reset
// without a drag, typed values, the background ring, the slider's track and dot.

#include "ControlsFixture.h"
#include "editor/controls/DotSliderControl.h"
#include "editor/controls/OutputKnobControl.h"
#include "editor/controls/RingKnobControl.h"

namespace controls_test
{
namespace
{
using namespace kestrovanmixer::editor;

const IColor kPillColor(255, 30, 30, 30);

// Each test starts with the editor open at scale 1. OpenAt reopens it, and Open drops the old
// editor first, so the layout lambda rebuilds every control and these pointers are reassigned on
// each open.
struct Knobs : EditorTest
{
  Knobs() { OpenAt(1.f); }

  void OpenAt(float scale)
  {
    Open(
        [this](IGraphics& g)
        {
          output = new OutputKnobControl(IRECT(468, 362, 538, 412), kOutput, kAccent);
          g.AttachControl(output);
          input = new RingKnobControl(IRECT(35, 298, 73, 336), kInput, kAccent);
          g.AttachControl(input);
          slider = new DotSliderControl(IRECT(265, 132, 283, 318), kTarget, SliderColumnTint(kAccent));
          g.AttachControl(slider);
        },
        scale);
  }

  // The graphics owns these after AttachControl. They stay usable only while the current editor is
  // open.
  OutputKnobControl* output = nullptr;
  RingKnobControl* input = nullptr;
  DotSliderControl* slider = nullptr;
};

TEST_F(Knobs, OutputKnobTakesThePointerOnlyOnItsSquareAndShowsItsPillWhileHovered)
{
  // The 70 by 50 bounds reduce to a 22 unit square, centred horizontally (x 492 to 514) and at the
  // bottom (y 390 to 412). So the tests press at x 503, its centre.
  EXPECT_EQ(output->GetTargetRECT(), IRECT(492, 390, 514, 412));
  EXPECT_EQ(output->mWidgetBounds, IRECT(492, 390, 514, 412));
  EXPECT_TRUE(RecordFrame(*ed)->Find("FillRoundRect", kPillColor).empty());

  dlg.SetFromHost(kOutput, -3.0);
  // y 380 is inside the bounds but above the square, so hovering there shows no pill.
  ed->MouseMove(503, 380); // above the knob: not the knob's
  EXPECT_TRUE(RecordFrame(*ed)->Find("FillRoundRect", kPillColor).empty());
  ed->MouseMove(503, 400);
  auto rec = RecordFrame(*ed);
  const auto pill = rec->Find("FillRoundRect", kPillColor);
  ASSERT_EQ(pill.size(), 1u);
  EXPECT_EQ(pill[0].rect, IRECT(473, 366, 533, 385));
  EXPECT_EQ(rec->Texts(), (std::vector<std::string>{"\xE2\x88\x92"
                                                    "3.0 dB"}));

  // Held, the pill stays while the pointer wanders off.
  ed->MouseDown(503, 400);
  // The first IMouseMod flag marks the left button held, so this is a drag, not a hover.
  ed->MouseMove(503, 300, IMouseMod(true));
  EXPECT_EQ(RecordFrame(*ed)->Find("FillRoundRect", kPillColor).size(), 1u);
  ed->MouseUp(503, 300);
  EXPECT_TRUE(RecordFrame(*ed)->Find("FillRoundRect", kPillColor).empty());
  EXPECT_TRUE(dlg.EditsSound());
}

TEST_F(Knobs, AltClickResetsTheOutputAndStartsNoDrag)
{
  dlg.SetFromHost(kOutput, 6.0);
  // The first and fifth flags are left button and Alt.
  const IMouseMod alt(true, false, false, false, true);
  ed->MouseDown(503, 400, alt);
  ed->MouseMove(503, 350, alt);
  ed->MouseUp(503, 350, alt);
  // Parameter 9 is kOutput. The reset sends 0 in one complete begin, send, end edit, and the later
  // move and release add nothing.
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"begin 9", "send 9 0.00", "end 9"}));
  EXPECT_EQ(dlg.Value(kOutput), 0.0);

  // A plain drag upwards turns it up, in one edit.
  dlg.events.clear();
  ed->Advance(1.0);
  ed->Drag(503, 400, 503, 380);
  EXPECT_GT(dlg.Value(kOutput), 0.0);
  EXPECT_EQ(dlg.Count("begin", kOutput), 1);
  EXPECT_EQ(dlg.Count("end", kOutput), 1);
  EXPECT_TRUE(dlg.EditsSound());
}

TEST_F(Knobs, DoubleClickOnTheOutputTakesATypedValue)
{
  dlg.SetFromHost(kOutput, 2.5);
  // The entry field starts with Output's display text, built by its display function as one
  // decimal plus " dB".
  ed->DoubleClick(503, 400);
  ASSERT_EQ(ed->UI().GetControlInTextEntry(), output);
  EXPECT_STREQ(ed->UI().GetTextEntryText(), "2.5 dB");
  EXPECT_EQ(ed->UI().GetTextEntryRect(), IRECT(471, 365, 535, 385));
  dlg.events.clear();
  // This is the same prefix the pill draws for a negative value, followed by 3, and it is read as
  // -3.
  ed->EnterText("\xE2\x88\x92"
                "3");
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"begin 9", "send 9 -3.00", "end 9"}));
  EXPECT_DOUBLE_EQ(output->GetValue(), dlg.GetParam(kOutput)->GetNormalized());

  ed->DoubleClick(503, 400);
  dlg.events.clear();
  // A lone sign has no number, so no edit is even begun.
  ed->EnterText("+");
  EXPECT_TRUE(dlg.events.empty());
  EXPECT_TRUE(dlg.EditsSound());
}

TEST_F(Knobs, KnobsDrawTheirWholeTravelAsAFaintRing)
{
  auto rec = RecordFrame(*ed);
  // Each ring colour must appear exactly once, as an arc from -135 to 135 degrees with a 2 unit
  // width.
  for (const IColor& ring : {IColor(36, 250, 250, 250), IColor(56, 250, 250, 250)})
  {
    const auto arcs = rec->Find("DrawArc", ring);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].args, (std::vector<float>{-135.f, 135.f, 2.f}));
  }
}

TEST_F(Knobs, DotSliderTrackAndDot)
{
  EXPECT_EQ(SliderColumnTint(kAccent), IColor(255, 76, 188, 237));
  auto rec = RecordFrame(*ed);
  const auto track = rec->Find("FillRoundRect", IColor(18, 250, 250, 250));
  ASSERT_EQ(track.size(), 1u);
  // The track is 6 wide, centred in the 18 wide slider (265+6 to 283-6). It is inset 9 at top and
  // bottom, half the dot's width, so the dot stays inside the bounds at either end.
  EXPECT_EQ(track[0].rect, IRECT(271, 141, 277, 309));
  const auto filled = rec->Find("FillRoundRect", SliderColumnTint(kAccent));
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_EQ(filled[0].rect.W(), 6.f);
  EXPECT_EQ(filled[0].rect.B, 309.f);
  const auto dot = rec->Find("FillEllipse", IColor(255, 250, 250, 250));
  ASSERT_EQ(dot.size(), 1u);
  EXPECT_EQ(dot[0].rect.W(), 18.f);
  // The dot's centre sits exactly on the top of the filled part.
  EXPECT_NEAR(dot[0].rect.MH(), filled[0].rect.T, 1e-3);
  EXPECT_EQ(rec->Find("DrawEllipse", IColor(255, 20, 20, 20)).size(), 1u);

  // Held: the dot takes the pressed colour.
  ed->MouseDown(274, dot[0].rect.MH());
  EXPECT_EQ(RecordFrame(*ed)->Find("FillEllipse", IColor(255, 210, 210, 210)).size(), 1u);
  ed->MouseUp(274, dot[0].rect.MH());
  EXPECT_TRUE(dlg.EditsSound());
}

TEST_F(Knobs, RenderedSliderAtBothScales)
{
  for (float scale : {1.f, 2.f})
  {
    SCOPED_TRACE(scale);
    // Reopening rebuilds the controls at this scale, so the pixel reads test the rendered result.
    OpenAt(scale);
    // Target -20 dB puts the dot's centre at y 309 - 168 * 40 / 54.
    const float y = 309.f - 168.f * 40.f / 54.f;
    EXPECT_TRUE(Near(ed->Pixel(274, y), IColor(255, 250, 250, 250)));
    EXPECT_TRUE(Near(ed->Pixel(274, 290), SliderColumnTint(kAccent)));
    // x 266 lies left of the 271 to 277 track, so only the black panel background shows there.
    EXPECT_TRUE(Near(ed->Pixel(266, 290), IColor(255, 0, 0, 0)));
  }
}

} // namespace
} // namespace controls_test
