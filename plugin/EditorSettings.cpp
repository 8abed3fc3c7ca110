// The plug-in's side of the settings menu: the accent colour and the editor's window scale.

#include <algorithm>
#include <cmath>
#include <optional>

#include "plugin/AccentColors.h"
#include "plugin/EditorSize.h"
#include "plugin/KestrovanMixer.h"

namespace kestrovanmixer::plugin
{

namespace
{

// A table row with the caller's opacity. The index must already lie in the table; the callers pass
// it through AccentIndexInTable or pass the fixed kDawColorAccent.
AccentArgb AccentRow(int alpha, int index)
{
  const AccentColor& row = kAccentColors[index];
  return {alpha, row.red, row.green, row.blue};
}

// Track colours are held to a luma of 47 to 200 (BT.709 weights), so that a near-black or a
// near-white track still gives an accent that reads on the dark editor.
int ScaledComponent(float component, float gain)
{
  // The scaled value is clamped to 0 to 255 and truncated: 120 at gain 1.5 gives 180, and 200 at
  // gain 1.5 gives 255.
  const float product = component * gain;
  return product < 0.f ? 0 : static_cast<int>(std::min(255.f, product));
}
} // namespace

AccentArgb KestrovanMixer::GetAccentColor(int alpha) const
{
  const int index = mAccentIndex.load(std::memory_order_relaxed);
  // Only "DAW color" asks the host. Any other index, in range or not, reads the table.
  if (index != kDawColorAccent) return AccentRow(alpha, AccentIndexInTable(index));

  const std::optional<int32_t> rgb = HostTrackColour();
  // With no host colour, or a black one (luma below 1, where the gain would blow up), the table's
  // "DAW color" row stands in.
  if (!rgb) return AccentRow(alpha, kDawColorAccent);
  const float red = static_cast<float>((*rgb >> 16) & 0xFF);
  const float green = static_cast<float>((*rgb >> 8) & 0xFF);
  const float blue = static_cast<float>(*rgb & 0xFF);
  const float luma = 0.7152f * green + 0.2126f * red + 0.0722f * blue;
  if (luma < 1.f) return AccentRow(alpha, kDawColorAccent);
  // A track of (20, 20, 20) has luma 20 and gain 47/20 = 2.35, so each component becomes about 47.
  // A white track has luma about 255 and gain about 0.784, so each component becomes about 200.
  const float gain = luma < 47.f ? 47.f / luma : luma > 200.f ? 200.f / luma : 1.f;
  return {alpha, ScaledComponent(red, gain), ScaledComponent(green, gain), ScaledComponent(blue, gain)};
}

int KestrovanMixer::GetAccentIndex() const
{
  return mAccentIndex.load(std::memory_order_relaxed);
}

void KestrovanMixer::SetAccentIndex(int index)
{
  index = AccentIndexInTable(index);
  // exchange returns the old index, so only a real change raises mAccentChanged. The idle tick
  // consumes that flag to rebuild the editor.
  if (mAccentIndex.exchange(index) != index) mAccentChanged.store(true);
}

float KestrovanMixer::GetWindowScale() const
{
  // When open, the editor's width is multiplied by its draw scale and truncated: a draw scale of
  // 1.5 gives 813 / 542 = 1.5. When closed, the width last recorded by OnParentWindowResize is
  // divided by the screen scale: 1084 at scale 2 gives 1.
  if (const iplug::IEditorView* g = GetUI())
    return static_cast<float>(static_cast<int>(static_cast<float>(g->Width()) * g->GetDrawScale())) /
           static_cast<float>(kEditorWidth);
  if (mEditorWidth > 0)
    return static_cast<float>(mEditorWidth) / (mScreenScale * static_cast<float>(kEditorWidth));
  return 1.f;
}

void KestrovanMixer::SetWindowScale(float scale)
{
  SetEditorScale(scale);
}

void KestrovanMixer::SetEditorScale(float scale)
{
  // Sizes are taken at screen scale 1. Scale 1.5 gives 813 × 642, which already keeps the aspect
  // ratio, so ConstrainEditorResize leaves it as it is.
  int width = static_cast<int>(lroundf(scale * static_cast<float>(kEditorWidth)));
  int height = static_cast<int>(lroundf(scale * static_cast<float>(kEditorHeight)));
  ConstrainEditorResize(width, height);
  // Only the draw scale changes; the logical area stays fixed. With the editor closed, the
  // constrained size is not kept anywhere.
  if (iplug::IEditorView* g = GetUI())
    g->Resize(kEditorWidth, kEditorHeight, DrawScaleForWindow(width, height, 1.f), true);
}

} // namespace kestrovanmixer::plugin
