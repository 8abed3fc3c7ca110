// Rendering: pixel probes of the primitives at draw scales 1 and 2 (and a screen scale of 2), the
// dirty-region frame loop, the draw-call recorder, the embedded fonts and the logo.

#include <gtest/gtest.h>

#include "EditorTestSupport.h"

namespace km_test
{
namespace
{

// Colours are given alpha first; each pair differs by at least 210 in some channel, so the
// tolerance of 3 in Near never confuses one with another.
const IColor kBackground(255, 10, 10, 10);
const IColor kRed(255, 230, 20, 20);
const IColor kGreen(255, 20, 230, 20);
const IColor kBlue(255, 20, 20, 230);

// Draws whatever the test gives it.
class DrawControl : public IControl
{
public:
  DrawControl(const IRECT& bounds, std::function<void(IGraphics&, const IRECT&)> draw)
      : IControl(bounds), mDraw(std::move(draw))
  {
  }
  // Each draw lambda receives the control's own rectangle, so one lambda can be reused at any
  // position.
  void Draw(IGraphics& g) override { mDraw(g, mRECT); }

private:
  std::function<void(IGraphics&, const IRECT&)> mDraw;
};

// Alpha is not compared. The per-channel slack absorbs rounding from blending and resampling at
// the non-unit scales.
bool Near(const IColor& a, const IColor& b, int tolerance = 3)
{
  return std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance &&
         std::abs(a.B - b.B) <= tolerance;
}

::testing::AssertionResult PixelIs(const HeadlessEditor& ed, float x, float y, const IColor& expected)
{
  // Returning an AssertionResult instead of a bool makes a failed EXPECT print the colour actually
  // found.
  const IColor got = ed.Pixel(x, y);
  if (Near(got, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pixel (" << x << ", " << y << ") is " << got.R << "," << got.G << "," << got.B << ", expected "
         << expected.R << "," << expected.G << "," << expected.B;
}

// draw becomes the delegate's draw scale and screen the platform window scale; the three instances
// below cover 1×1, 2×1 and 1×2.
struct Scales
{
  float draw;
  float screen;
};

class RenderTest : public ::testing::TestWithParam<Scales>
{
protected:
  // GetParam is already usable while members are initialised, so the delegate starts at the
  // instance's draw scale.
  TestDelegate dlg{GetParam().draw};

  void Layout(std::function<void(IGraphics&)> extra)
  {
    // extra is captured by value because the layout runs later, when the editor is built, after
    // Layout's argument has gone. The font and the background are attached before the test's
    // controls, so the background is painted under them.
    dlg.layout = [extra](IGraphics& g)
    {
      g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
      g.AttachPanelBackground(kBackground);
      extra(g);
    };
  }
};

TEST_P(RenderTest, PrimitivesLandWhereTheyAreAsked)
{
  Layout(
      [](IGraphics& g)
      {
        // A plain rectangle from 10 to 50 across and 10 to 40 down; the probe at (30, 25) is
        // inside it and (5, 5) is outside.
        g.AttachControl(new DrawControl(IRECT(10, 10, 50, 40),
                                        [](IGraphics& gr, const IRECT& r) { gr.FillRect(kRed, r); }));
        // Radius 10: the corner circle's centre is at (70, 20), and (60.5, 10.5) lies about 13.4
        // from it, outside the fill.
        g.AttachControl(new DrawControl(IRECT(60, 10, 100, 50), [](IGraphics& gr, const IRECT& r)
                                        { gr.FillRoundRect(kGreen, r, 10.f); }));
        // Per-corner radii: only the top left is round.
        g.AttachControl(new DrawControl(IRECT(110, 10, 150, 50), [](IGraphics& gr, const IRECT& r)
                                        { gr.FillRoundRect(kBlue, r, 12.f, 0.f, 0.f, 0.f); }));
        // An arc from -20 to 20 degrees sits at 12 o'clock.
        g.AttachControl(
            new DrawControl(IRECT(160, 10, 200, 50), [](IGraphics& gr, const IRECT& r)
                            { gr.DrawArc(kRed, r.MW(), r.MH(), 15.f, -20.f, 20.f, nullptr, 4.f); }));
        // The probe at (11, 56) sits in the bounding box's corner but outside the ellipse.
        g.AttachControl(new DrawControl(IRECT(10, 55, 50, 95),
                                        [](IGraphics& gr, const IRECT& r) { gr.FillEllipse(kGreen, r); }));
        // The corners (60, 95), (100, 55) and (100, 95) fill the lower-right half, so (95, 90) is
        // blue and (65, 60) is not.
        g.AttachControl(new DrawControl(IRECT(60, 55, 100, 95), [](IGraphics& gr, const IRECT& r)
                                        { gr.FillTriangle(kBlue, r.L, r.B, r.R, r.T, r.R, r.B); }));
        // A line with butt caps ends where it is told to.
        g.AttachControl(
            new DrawControl(IRECT(110, 55, 150, 95), [](IGraphics& gr, const IRECT& r)
                            { gr.DrawLine(kRed, r.L + 10.f, r.MH(), r.R - 10.f, r.MH(), nullptr, 6.f); }));
        // Clipping, and half-transparent white over the background.
        g.AttachControl(new DrawControl(IRECT(160, 55, 200, 95),
                                        [](IGraphics& gr, const IRECT& r)
                                        {
                                          // Only x from 160 to 180 may be painted; the green fill
                                          // spans the full width but survives only on the left.
                                          gr.PathClipRegion(r.GetFromLeft(20.f));
                                          gr.FillRect(kGreen, r.GetFromTop(20.f));
                                          // With no argument the clip is lifted, so the following
                                          // fill is not confined to the left half.
                                          gr.PathClipRegion();
                                          // Alpha 128 over the background: 10 + (255 − 10) × 128 /
                                          // 255 ≈ 133 per channel, the colour probed below.
                                          gr.FillRect(IColor(128, 255, 255, 255), r.GetFromBottom(20.f));
                                        }));
      });
  // Probe coordinates stay in logical units at every scale; Pixel maps them into the back buffer.
  HeadlessEditor ed(dlg, GetParam().screen);
  ed.Frame();

  EXPECT_TRUE(PixelIs(ed, 30, 25, kRed));
  EXPECT_TRUE(PixelIs(ed, 5, 5, kBackground));
  EXPECT_TRUE(PixelIs(ed, 80, 30, kGreen));
  EXPECT_TRUE(PixelIs(ed, 60.5f, 10.5f, kBackground)); // rounded corner
  // The blue rectangle rounds only its top-left corner, so the top-left probe finds background and
  // the top-right one finds blue.
  EXPECT_TRUE(PixelIs(ed, 110.5f, 10.5f, kBackground));
  EXPECT_TRUE(PixelIs(ed, 149.5f, 10.5f, kBlue));
  // The arc is centred at (180, 30) with radius 15, so its 12 o'clock point is at y = 15 and its 6
  // o'clock point at y = 45.
  EXPECT_TRUE(PixelIs(ed, 180, 15, kRed));        // 12 o'clock on the arc
  EXPECT_TRUE(PixelIs(ed, 180, 45, kBackground)); // 6 o'clock is not
  EXPECT_TRUE(PixelIs(ed, 30, 75, kGreen));
  EXPECT_TRUE(PixelIs(ed, 11, 56, kBackground));
  EXPECT_TRUE(PixelIs(ed, 95, 90, kBlue));
  EXPECT_TRUE(PixelIs(ed, 65, 60, kBackground));
  // The line runs from 120 to 140. With butt caps nothing extends past 120, so x = 119 stays
  // background.
  EXPECT_TRUE(PixelIs(ed, 121, 75, kRed));
  EXPECT_TRUE(PixelIs(ed, 119, 75, kBackground));
  EXPECT_TRUE(PixelIs(ed, 170, 65, kGreen));
  EXPECT_TRUE(PixelIs(ed, 190, 65, kBackground)); // clipped away
  EXPECT_TRUE(PixelIs(ed, 180, 85, IColor(255, 133, 133, 133)));
}

TEST_P(RenderTest, TextIsDrawnInItsRectangle)
{
  const IText style(20.f, COLOR_WHITE, "Roboto-Regular", EAlign::Near, EVAlign::Middle);
  Layout([&](IGraphics& g) { g.AttachControl(new ITextControl(IRECT(10, 10, 190, 40), "HHHH", style)); });
  HeadlessEditor ed(dlg, GetParam().screen);
  ed.Frame();
  IRECT box(10, 10, 190, 40);
  // MeasureText rewrites box into the text's own rectangle, so box.T and box.B below are the
  // text's vertical extent.
  const float width = ed.UI().MeasureText(style, "HHHH", box);
  int lit = 0, outside = 0;
  for (float y = 5.f; y < 45.f; y += 0.5f)
    for (float x = 5.f; x < 195.f; x += 0.5f)
    {
      if (ed.Pixel(x, y).R < 128) continue;
      ++lit;
      // One logical unit of slack on each side allows for anti-aliased edge pixels.
      if (x < box.L - 1.f || x > box.L + width + 1.f || y < box.T - 1.f || y > box.B + 1.f) ++outside;
    }
  // Requiring more than 100 lit samples rules out the case where nothing was drawn at all.
  EXPECT_GT(lit, 100);
  EXPECT_EQ(outside, 0);
}

TEST_P(RenderTest, OnlyDirtyControlsAreRedrawn)
{
  std::vector<IDrawCall> calls;
  IControl* left = nullptr;
  Layout(
      [&](IGraphics& g)
      {
        left = g.AttachControl(new DrawControl(IRECT(10, 10, 50, 40),
                                               [](IGraphics& gr, const IRECT& r) { gr.FillRect(kRed, r); }));
        g.AttachControl(new DrawControl(IRECT(150, 60, 190, 90),
                                        [](IGraphics& gr, const IRECT& r) { gr.FillRect(kBlue, r); }));
      });
  HeadlessEditor ed(dlg, GetParam().screen);
  ed.Frame();
  // The first frame painted everything; the recorder is attached only afterwards, so the second
  // frame shows what an unchanged screen costs.
  ed.UI().SetDrawRecorder(&calls);
  ed.Frame();
  EXPECT_TRUE(calls.empty()); // nothing changed, nothing drawn

  left->SetDirty(false);
  ed.Frame();
  ASSERT_EQ(calls.size(), 2u); // the background under the control, then the control
  EXPECT_EQ(calls[0].op, "FillRect");
  EXPECT_EQ(calls[0].color, kBackground);
  EXPECT_EQ(calls[1].rect, IRECT(10, 10, 50, 40));
  EXPECT_EQ(calls[1].color, kRed);
  const float s = ed.UI().GetTotalScale();
  ASSERT_EQ(ed.Platform().mPresented.size(), 1u);
  // The presented region is the control's rectangle grown by 4 on each side, converted to window
  // pixels and aligned to whole pixels.
  EXPECT_EQ(ed.Platform().mPresented[0], IRECT(6, 6, 54, 44).GetScaled(s).GetPixelAligned());

  // A moved control repaints where it was.
  calls.clear();
  left->SetTargetAndDrawRECTs(IRECT(100, 10, 140, 40));
  ed.Frame();
  // The old spot showing background proves it was repainted after the move, not just the new one.
  EXPECT_TRUE(PixelIs(ed, 30, 25, kBackground));
  EXPECT_TRUE(PixelIs(ed, 120, 25, kRed));
}

TEST_P(RenderTest, TheEmbeddedLogoLoadsAndDraws)
{
  ISVG logo;
  Layout(
      [&](IGraphics& g)
      {
        logo = g.LoadSVG("kestrovan-mixer-lockup.svg", "px", 72.f);
        // Height 22 with width 22 × 394.36 / 64 ≈ 135.6 keeps the logo's aspect ratio, so the scan
        // below stops at x = 145.
        g.AttachControl(new ISVGControl(IRECT(10, 10, 10 + 22.f * 394.36f / 64.f, 32), logo));
      });
  HeadlessEditor ed(dlg, GetParam().screen);
  ed.Frame();
  ASSERT_TRUE(logo);
  EXPECT_NEAR(logo.W(), 394.36f, 0.01f);
  EXPECT_NEAR(logo.H(), 64.f, 0.01f);
  int lit = 0;
  for (float x = 10.f; x < 145.f; x += 0.5f)
    for (float y = 10.f; y < 32.f; y += 0.5f)
      lit += ed.Pixel(x, y).R > 128 ? 1 : 0;
  EXPECT_GT(lit, 50);
  EXPECT_FALSE(ed.UI().LoadSVG("missing.svg"));
  const char notSvg[] = "not an svg";
  // sizeof includes the terminating NUL, so the whole buffer is offered as SVG data and rejected.
  EXPECT_FALSE(ed.UI().LoadSVG(notSvg, sizeof(notSvg)));
}

INSTANTIATE_TEST_SUITE_P(Scales, RenderTest,
                         ::testing::Values(Scales{1.f, 1.f}, Scales{2.f, 1.f}, Scales{1.f, 2.f}),
                         [](const ::testing::TestParamInfo<Scales>& p)
                         {
                           // The scales are cast to int because test names may not contain a
                           // point, for example "draw2_screen1".
                           return "draw" + std::to_string(static_cast<int>(p.param.draw)) + "_screen" +
                                  std::to_string(static_cast<int>(p.param.screen));
                         });

TEST(Recorder, RecordsEachCallInLogicalUnits)
{
  TestDelegate dlg(2.f);
  std::vector<IDrawCall> calls;
  dlg.layout = [](IGraphics& g)
  {
    // This layout attaches no background, so the four draws below are the only calls recorded.
    g.AttachControl(new DrawControl(IRECT(0, 0, 200, 100),
                                    [](IGraphics& gr, const IRECT&)
                                    {
                                      gr.DrawRoundRect(kRed, IRECT(1, 2, 3, 4), 5.f, nullptr, 1.5f);
                                      gr.DrawArc(kGreen, 50, 50, 10, -135, 45, nullptr, 2.f);
                                      const float x[3] = {1, 2, 3}, y[3] = {4, 5, 6};
                                      gr.FillConvexPolygon(kBlue, x, y, 3);
                                      gr.DrawText(IText(12.f, COLOR_WHITE), "hi", IRECT(0, 0, 10, 10));
                                    }));
  };
  HeadlessEditor ed(dlg);
  // The recorder is attached before the first frame, so the initial full paint is what gets
  // recorded.
  ed.UI().SetDrawRecorder(&calls);
  ed.Frame();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].op, "DrawRoundRect");
  // The rectangle is recorded as given, not doubled, even though the draw scale is 2.
  EXPECT_EQ(calls[0].rect, IRECT(1, 2, 3, 4));
  EXPECT_EQ(calls[0].args, (std::vector<float>{5.f, 1.5f}));
  EXPECT_EQ(calls[1].op, "DrawArc");
  EXPECT_EQ(calls[1].args, (std::vector<float>{-135.f, 45.f, 2.f}));
  EXPECT_EQ(calls[2].op, "FillConvexPolygon");
  // Polygon vertices are recorded interleaved as x, y pairs.
  EXPECT_EQ(calls[2].args, (std::vector<float>{1, 4, 2, 5, 3, 6}));
  EXPECT_EQ(calls[3].text, "hi");
}

} // namespace
} // namespace km_test
