#include "editor/controls/DrawMeterBar.h"

#include <algorithm>
#include <cmath>

using iplug::igraphics::IBlend;
using iplug::igraphics::IColor;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IRECT;

namespace kestrovanmixer::editor
{

namespace
{
// 0 dB on the -30..+12 dB scale.
constexpr float kZeroMark = 30.f / 42.f;
// A bar below the 0 dB mark (a cut) is drawn at this share of the bar colour's brightness.
constexpr float kCutBrightness = 0.4f;

IColor Dimmed(const IColor& c)
{
  auto dim = [](int v) { return static_cast<int>(static_cast<float>(v) * kCutBrightness); };
  return IColor(c.A, dim(c.R), dim(c.G), dim(c.B));
}
} // namespace

void DrawMeterBar(IGraphics& g, const IRECT& rect, float value, const IColor& wellColor,
                  const IColor& frameColor, const IColor& barColor, const IColor& zeroLineColor,
                  const IBlend* blend)
{
  g.FillRoundRect(wellColor, rect, 3.f, blend);
  g.DrawRoundRect(frameColor, rect.GetPadded(-0.5f), 3.f, blend, 1.f);

  const IRECT inner = rect.GetPadded(-2.f);
  const float span = inner.H();
  const float zeroY = inner.B - span * kZeroMark;
  const float valueY = inner.B - span * std::clamp(value, 0.f, 1.f);
  // Under half a unit the bar would only blur the zero line.
  if (std::fabs(valueY - zeroY) > 0.5f)
  {
    const IRECT bar(inner.L, std::min(zeroY, valueY), inner.R, std::max(zeroY, valueY));
    g.FillRect(valueY < zeroY ? barColor : Dimmed(barColor), bar, blend);
  }
  g.FillRect(zeroLineColor, IRECT(rect.L - 3.f, zeroY - 1.f, rect.R + 3.f, zeroY + 1.f), blend);
}

} // namespace kestrovanmixer::editor
