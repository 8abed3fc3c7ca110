// Resize and scale: limits, window sizes, a host that refuses, pointer mapping, and a drag that
// resizes the editor under itself.

#include <cmath>

#include <gtest/gtest.h>

#include "EditorTestSupport.h"

namespace km_test
{
namespace
{

TEST(Resize, ScaleIsHeldBetweenHalfAndFour)
{
  TestDelegate dlg;
  HeadlessEditor ed(dlg);
  IGraphics& ui = ed.UI();
  struct Case
  {
    float asked, expected;
  };
  for (const Case c :
       {Case{0.1f, 0.5f}, Case{0.75f, 0.75f}, Case{10.f, 4.f}, Case{NAN, 4.f}, Case{1.25f, 1.25f}})
  {
    // The scale is clamped to the range 0.5 to 4, and NaN ends up at 4. The last case leaves 1.25,
    // giving a window of 200 × 1.25 = 250 by 100 × 1.25 = 125.
    ui.Resize(200, 100, c.asked, true);
    EXPECT_FLOAT_EQ(ui.GetDrawScale(), c.expected) << c.asked;
  }
  EXPECT_EQ(ui.WindowWidth(), 250);
  EXPECT_EQ(ui.WindowHeight(), 125);
  // The delegate, its editor width and the platform window all see the final size.
  EXPECT_EQ(dlg.resizes.back(), std::make_pair(250, 125));
  EXPECT_EQ(dlg.mEditorWidth, 250);
  EXPECT_EQ(ed.Platform().mWidth, 250);
}

TEST(Resize, WindowIsLogicalSizeTimesDrawScaleTimesScreenScale)
{
  TestDelegate dlg(1.5f);
  HeadlessEditor ed(dlg, 2.f);
  EXPECT_FLOAT_EQ(ed.UI().GetPlatformWindowScale(), 2.f);
  // 200 × 1.5 × 2 = 600 and 100 × 1.5 × 2 = 300; after the screen scale drops to 1 the width
  // becomes 200 × 1.5 = 300.
  EXPECT_EQ(ed.UI().WindowWidth(), 600);
  EXPECT_EQ(ed.UI().WindowHeight(), 300);
  // The back buffer has window pixels.
  ed.Frame();
  EXPECT_EQ(ed.Platform().mPresented.front(), IRECT(0, 0, 600, 300));
  dlg.SetContentScale(1.f);
  EXPECT_EQ(ed.UI().WindowWidth(), 300);
}

TEST(Resize, RefusedByTheHostKeepsThePreviousSize)
{
  TestDelegate dlg;
  HeadlessEditor ed(dlg);
  dlg.refuseResize = true;
  // The last argument marks the request as the editor's own, which the host may refuse; the false
  // form below follows the host instead.
  ed.UI().Resize(200, 100, 2.f, true);
  EXPECT_FLOAT_EQ(ed.UI().GetDrawScale(), 1.f);
  EXPECT_EQ(ed.Platform().mWidth, 200);
  // Following the host's own resize needs no permission.
  ed.UI().Resize(200, 100, 2.f, false);
  EXPECT_FLOAT_EQ(ed.UI().GetDrawScale(), 2.f);
}

TEST(Resize, PointerMapsToLogicalUnitsAtAnyScale)
{
  TestDelegate dlg(2.f);
  std::vector<std::string> log;
  dlg.layout = [&](IGraphics& g) { g.AttachControl(new ProbeControl(IRECT(100, 50, 120, 70), "p", log)); };
  HeadlessEditor ed(dlg, 1.5f);
  IGraphics& ui = ed.UI();
  // Each logical unit is 2 × 1.5 = 3 platform pixels, so 297 maps to 99, just left of the
  // control's left edge at 100.
  ui.OnPlatformMouseDown(99.f * 3.f, 60.f * 3.f, IMouseMod(true)); // logical 99: outside
  ui.OnPlatformMouseUp(99.f * 3.f, 60.f * 3.f, IMouseMod(true));
  ed.Advance(1.0);
  ui.OnPlatformMouseDown(101.f * 3.f, 60.f * 3.f, IMouseMod(true));
  ui.OnPlatformMouseUp(101.f * 3.f, 60.f * 3.f, IMouseMod(true));
  // Only the second press at 101 reaches the probe.
  EXPECT_EQ(log, (std::vector<std::string>{"p down", "p up"}));
}

TEST(Resize, ADragGoesOnAcrossAResize)
{
  TestDelegate dlg;
  std::vector<std::string> log;
  ProbeControl* probe = nullptr;
  std::vector<float> deltas;
  dlg.layout = [&](IGraphics& g)
  { probe = static_cast<ProbeControl*>(g.AttachControl(new ProbeControl(IRECT(0, 0, 100, 100), "p", log))); };
  HeadlessEditor ed(dlg);
  IGraphics& ui = ed.UI();
  probe->onDrag = [&](float dX, float)
  {
    // The first move covers 10 logical units at scale 1; the second covers 20 window pixels, which
    // is 10 logical units at the new scale 2. Both map back to the window pixels actually moved.
    deltas.push_back(dX * ui.GetDrawScale()); // window pixels moved
    if (deltas.size() == 1) ui.Resize(200, 100, 2.f, true);
  };
  const IMouseMod held(true);
  ui.OnPlatformMouseDown(50.f, 50.f, held);
  ui.OnPlatformMouseMove(60.f, 50.f, held);
  ui.OnPlatformMouseMove(80.f, 50.f, held);
  ui.OnPlatformMouseUp(80.f, 50.f, held);
  EXPECT_EQ(deltas, (std::vector<float>{10.f, 20.f}));
  EXPECT_EQ(log.back(), "p up");
}

TEST(Resize, LayoutRunsAgainOnlyWhenAsked)
{
  TestDelegate dlg;
  int layouts = 0;
  dlg.layout = [&](IGraphics& g)
  {
    ++layouts;
    // Layout turns re-layout off on its first run, so the first resize must not call it again.
    g.SetLayoutOnResize(false);
  };
  HeadlessEditor ed(dlg);
  ed.UI().Resize(200, 100, 1.5f, true);
  EXPECT_EQ(layouts, 1);
  ed.UI().SetLayoutOnResize(true);
  ed.UI().Resize(200, 100, 1.f, true);
  EXPECT_EQ(layouts, 2);
}

} // namespace
} // namespace km_test
