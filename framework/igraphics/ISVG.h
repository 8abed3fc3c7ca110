#pragma once
// A loaded SVG drawing (IGraphics::LoadSVG). Copies share the document; an ISVG that failed to load
// is empty and tests false.

#include <memory>

namespace iplug
{
namespace igraphics
{

class SVGDocument;

struct ISVG
{
  std::shared_ptr<const SVGDocument> mDoc;
  // The drawing's size in pixels at the dpi it was loaded with.
  float mWidth = 0.f;
  float mHeight = 0.f;

  float W() const { return mWidth; }
  float H() const { return mHeight; }
  bool IsValid() const { return mDoc != nullptr; }
  explicit operator bool() const { return IsValid(); }
};

} // namespace igraphics
} // namespace iplug
