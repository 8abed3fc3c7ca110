#pragma once
// What IGraphics asks of the drawing library under it: Cairo on Linux (IGraphicsCairo_linux.cpp),
// GDI+ on Windows (IGraphicsGdiPlus_win.cpp). IGraphics lays out paths and text in logical units;
// the back end owns the back buffer and turns them into pixels. User-interface thread.

#include <memory>
#include <vector>

#include "framework/igraphics/IGraphics.h"
#include "framework/igraphics/TrueTypeFont.h"

namespace iplug
{
namespace igraphics
{

// A path in logical units. Arcs are circular or elliptical (radii rx, ry about cx, cy), their
// angles in radians clockwise from 3 o'clock (y grows downwards), drawn towards a2: a2 below a1
// runs counter-clockwise. An arc joins the present point with a straight line.
struct DrawPath
{
  enum class Op
  {
    Move,
    Line,
    Arc,
    Close
  };
  struct Segment
  {
    Op op;
    float x = 0.f, y = 0.f; // the point, or the arc's centre
    float rx = 0.f, ry = 0.f;
    double a1 = 0.0, a2 = 0.0;
  };
  std::vector<Segment> segments;

  void MoveTo(float x, float y) { segments.push_back({Op::Move, x, y}); }
  void LineTo(float x, float y) { segments.push_back({Op::Line, x, y}); }
  void Arc(float cx, float cy, float rx, float ry, double a1, double a2)
  {
    segments.push_back({Op::Arc, cx, cy, rx, ry, a1, a2});
  }
  void Close() { segments.push_back({Op::Close}); }
};

class DrawingBackEnd
{
public:
  // The platform's back end, with an empty back buffer.
  static std::unique_ptr<DrawingBackEnd> Create();
  virtual ~DrawingBackEnd() = default;

  // A back buffer of w by h window pixels (contents undefined until drawn); false on failure, which
  // leaves no back buffer.
  virtual bool SetSize(int w, int h) = 0;
  virtual IGraphics::PixelView Pixels() const = 0;

  // A frame: drawing is clipped to the window-pixel rectangles, which are first painted opaque
  // black; logical units are then scaled by `scale`. False when there is nothing to draw on.
  virtual bool BeginFrame(const std::vector<IRECT>& pixelRegion, float scale) = 0;
  virtual void EndFrame() = 0;
  // Around each control: what it changes (its clip) ends with it.
  virtual void Save() = 0;
  virtual void Restore() = 0;
  // The frame's region narrowed to bounds (logical units), or the frame's region alone when empty.
  virtual void ClipTo(const IRECT& bounds) = 0;

  virtual void Fill(const DrawPath& path, const IColor& color, const IBlend* pBlend) = 0;
  // Butt caps, mitred joins; thickness in logical units.
  virtual void Stroke(const DrawPath& path, const IColor& color, const IBlend* pBlend, float thickness) = 0;
  // A glyph's mask in the colour, its top-left corner at window pixel (x, y); the text it belongs to
  // turns by angleDegrees (clockwise) about window point (cx, cy).
  virtual void DrawGlyph(const TrueTypeFont::Glyph& glyph, int x, int y, const IColor& color,
                         const IBlend* pBlend, float angleDegrees, float cx, float cy) = 0;
  // The drawing stretched to fill bounds (logical units), at the blend's weight.
  virtual void DrawSVG(const SVGDocument& doc, const IRECT& bounds, const IBlend* pBlend) = 0;
};

// The platform's reading of an SVG document: null when the data is not one; size in pixels.
std::shared_ptr<const SVGDocument> LoadSVGDocument(const void* data, int dataSize, float dpi, float& width,
                                                   float& height);

} // namespace igraphics
} // namespace iplug
