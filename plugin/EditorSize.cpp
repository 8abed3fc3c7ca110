#include "plugin/EditorSize.h"

#include <algorithm>
#include <cmath>

namespace kestrovanmixer::plugin
{

bool ConstrainEditorSize(int& width, int& height, float screenScale)
{
  int maxW = kMaxWindowWidth;
  int maxH = kMaxWindowHeight;
  if (screenScale > 1.f)
  {
    maxW = static_cast<int>(lroundf(screenScale * static_cast<float>(kMaxWindowWidth)));
    maxH = static_cast<int>(lroundf(screenScale * static_cast<float>(kMaxWindowHeight)));
  }
  const bool inside =
      width >= kMinWindowWidth && width <= maxW && height >= kMinWindowHeight && height <= maxH;
  width = width > maxW ? maxW : width < kMinWindowWidth ? kMinWindowWidth : width;
  height = height > maxH ? maxH : height < kMinWindowHeight ? kMinWindowHeight : height;
  const int w0 = width;
  const int h0 = height;
  // A pair in which one side is already the other's rounding at the aspect ratio stays as it is:
  // recomputing a side could round the other way, and the size would creep at every call.
  const int widthFromHeight = static_cast<int>(lroundf(static_cast<float>(height) * kEditorAspect));
  const int heightFromWidth = static_cast<int>(lroundf(static_cast<float>(width) / kEditorAspect));
  if (width != widthFromHeight && height != heightFromWidth)
  {
    if (static_cast<float>(width) / static_cast<float>(height) > kEditorAspect)
      width = widthFromHeight;
    else
      height = heightFromWidth;
  }
  return inside && width == w0 && height == h0;
}

float DrawScaleForWindow(int width, int height, float screenScale)
{
  return std::min(static_cast<float>(height) / (screenScale * static_cast<float>(kEditorHeight)),
                  static_cast<float>(width) / (screenScale * static_cast<float>(kEditorWidth)));
}

} // namespace kestrovanmixer::plugin
