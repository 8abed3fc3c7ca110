// A representative scene (stock and vector controls, text in both fonts, primitives and the logo)
// rendered offscreen and compared with its reference rendering, made on Linux, on every platform.

#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "RenderReference.h"
#include "framework/igraphics/IVectorControls.h"

namespace km_test
{
namespace
{

// Draws fixed primitives at offsets from its top-left corner, so the whole picture moves with its
// rectangle; it takes no input and binds no parameter.
class SceneControl : public IControl
{
public:
  explicit SceneControl(const IRECT& bounds) : IControl(bounds) {}

  void Draw(IGraphics& g) override
  {
    const IRECT r = mRECT;
    g.FillRoundRect(IColor(255, 40, 44, 52), r, 6.f);
    g.DrawRoundRect(IColor(255, 90, 96, 110), r.GetPadded(-1.f), 5.f, nullptr, 1.5f);
    g.FillEllipse(IColor(255, 21, 232, 121), IRECT(r.L + 6, r.T + 6, r.L + 26, r.T + 20));
    g.DrawCircle(IColor(200, 250, 250, 250), r.L + 44, r.T + 13, 7.f, nullptr, 2.f);
    g.FillArc(IColor(255, 230, 120, 20), r.L + 66, r.T + 13, 8.f, -45.f, 200.f);
    g.FillTriangle(IColor(255, 60, 140, 230), r.L + 80, r.T + 20, r.L + 90, r.T + 5, r.L + 100, r.T + 20);
    g.DrawLine(IColor(255, 250, 250, 250), r.L + 6, r.T + 26, r.R - 6, r.T + 30, nullptr, 1.f);
    // Half-transparent over what is below, replacing it, adding to it, and clipped.
    g.FillRect(IColor(128, 255, 255, 255), IRECT(r.L + 6, r.T + 32, r.L + 50, r.T + 40));
    // These blend modes apply only to the two shapes that pass them; every other shape uses the
    // default blend.
    const IBlend clobber(EBlend::Clobber), add(EBlend::Add, 0.75f);
    g.FillEllipse(IColor(128, 230, 40, 60), IRECT(r.L + 40, r.T + 31, r.L + 54, r.T + 41), &clobber);
    g.FillRoundRect(IColor(255, 20, 60, 200), IRECT(r.L + 80, r.T + 32, r.L + 100, r.T + 40), 3.f, &add);
    // The clip is set after every other shape, so only the last fill is cut: its rectangle is 44
    // units wide, but only its first 20 units show.
    g.PathClipRegion(IRECT(r.L + 56, r.T + 32, r.L + 76, r.T + 40));
    g.FillRoundRect(IColor(255, 230, 40, 60), IRECT(r.L + 56, r.T + 32, r.L + 100, r.T + 40), 4.f);
  }
};

TEST(RenderComparison, SceneMatchesItsReference)
{
  // The draw scale is fixed when the delegate is built; the parameters are set before the editor
  // opens, so the knob and slider first draw with 3 dB and 0.7.
  TestDelegate dlg(2.f);
  dlg.GetParam(0)->Set(3.0);
  dlg.GetParam(3)->Set(0.7);
  dlg.layout = [](IGraphics& g)
  {
    // A failed ASSERT here returns from the layout alone: the failure is recorded and no controls
    // are attached.
    ASSERT_TRUE(g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
    ASSERT_TRUE(g.LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf"));
    g.AttachPanelBackground(IColor(255, 24, 26, 31));
    const IVStyle style = DEFAULT_STYLE.WithColor(kFG, IColor(255, 200, 200, 200))
                              .WithColor(kX1, IColor(255, 21, 232, 121))
                              .WithLabelText(IText(10.f, COLOR_WHITE, "Roboto-Regular"))
                              .WithValueText(IText(9.f, COLOR_LIGHT_GRAY, "Roboto-Regular"));
    g.AttachControl(new IVKnobControl(IRECT(2, 2, 52, 62), 0, "Level", style));
    g.AttachControl(new IVSliderControl(IRECT(54, 2, 84, 62), 3, "Gain", style));
    g.AttachControl(new SceneControl(IRECT(90, 4, 196, 48)));
    // Near alignment puts the text at the left of its box.
    g.AttachControl(new ITextControl(IRECT(90, 50, 196, 62), "Kestrovan-mixer 1.0.0",
                                     IText(11.f, COLOR_WHITE, "RobotoCondensed-Bold", EAlign::Near)));
    g.AttachControl(new ITextControl(IRECT(150, 64, 196, 98), "turned",
                                     IText(10.f, COLOR_LIGHT_GRAY, "Roboto-Regular").WithAngle(-90.f)));
    // The width follows the SVG's aspect ratio at 22 units high: an SVG four times as wide as it
    // is high gets 88 units. If the SVG does not load, no logo control is attached.
    if (const ISVG logo = g.LoadSVG("kestrovan-mixer-lockup.svg"))
      g.AttachControl(new ISVGControl(IRECT(4, 70, 4 + 22.f * logo.W() / logo.H(), 92), logo));
  };
  HeadlessEditor ed(dlg);
  // One frame is drawn before the snapshot is taken.
  ed.Frame();
  EXPECT_TRUE(MatchesReference(ed.Snapshot(), FrameworkTestSourceDir() / "reference/scene.png"));
}

// The logo from the smallest to the largest draw scale: on Windows it is resampled from an image.
TEST(RenderComparison, LogoMatchesItsReferenceAtEveryScale)
{
  // The smallest and largest draw scales each get their own delegate and editor, because the scale
  // is fixed when the delegate is built.
  for (const float scale : {0.5f, 4.f})
  {
    SCOPED_TRACE(scale);
    TestDelegate dlg(scale);
    dlg.layout = [](IGraphics& g)
    {
      g.AttachPanelBackground(IColor(255, 24, 26, 31));
      if (const ISVG logo = g.LoadSVG("kestrovan-mixer-lockup.svg"))
        g.AttachControl(new ISVGControl(IRECT(4, 4, 4 + 22.f * logo.W() / logo.H(), 26), logo));
    };
    HeadlessEditor ed(dlg);
    ed.Frame();
    // Each scale has its own reference file.
    const std::string name = scale < 1.f ? "logo-half.png" : "logo-4.png";
    EXPECT_TRUE(MatchesReference(ed.Snapshot(), FrameworkTestSourceDir() / "reference" / name));
  }
}

} // namespace
} // namespace km_test
