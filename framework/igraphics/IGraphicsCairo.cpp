// IGraphics' drawing back end: Cairo on an image surface (the same pixels headless and on screen),
// text through stb_truetype glyph masks, SVG through librsvg.

#include <cmath>
#include <numbers>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "framework/igraphics/EmbeddedResources.h"
#include "framework/igraphics/IGraphics.h"
#include "framework/igraphics/TextUtils.h"
#include "framework/igraphics/TrueTypeFont.h"

namespace iplug
{
namespace igraphics
{

// An SVG document kept by ISVG.
class SVGDocument
{
public:
  // Takes over the caller's reference to the handle and releases it with g_object_unref on
  // destruction; copying is deleted so that reference is released exactly once, and every ISVG
  // sharing the document keeps the handle alive.
  explicit SVGDocument(RsvgHandle* handle) : mHandle(handle) {}
  ~SVGDocument() { g_object_unref(mHandle); }
  SVGDocument(const SVGDocument&) = delete;
  SVGDocument& operator=(const SVGDocument&) = delete;

  RsvgHandle* Handle() const { return mHandle; }

private:
  RsvgHandle* mHandle;
};

namespace
{
constexpr double kPi = std::numbers::pi;

double ToRadians(float degrees)
{
  return static_cast<double>(degrees) * kPi / 180.0;
}

// Our angles run clockwise from 12 o'clock; Cairo's clockwise (y down) from 3 o'clock.
double ToCairoAngle(float degrees)
{
  return ToRadians(degrees - 90.f);
}

// One line of text shaped with a font at a size: glyph indices with their pen positions, plus the
// line's extent used for alignment.
struct TextLayout
{
  std::vector<int> glyphs;
  std::vector<float> x; // pen position of each glyph, logical units from the text's start
  float width = 0.f;
  float ascent = 0.f;  // logical units, positive
  float descent = 0.f; // logical units, negative
};

// Font units become logical units through ScaleForHeight(size). Ascent and descent are set before
// the null check, so a null string still yields the line's height with no glyphs and zero width.
TextLayout LayOut(TrueTypeFont& font, float size, const char* str)
{
  TextLayout layout;
  const float scale = font.ScaleForHeight(size);
  layout.ascent = static_cast<float>(font.Ascent()) * scale;
  layout.descent = static_cast<float>(font.Descent()) * scale;
  if (!str) return layout;
  for (char32_t cp : DecodeUtf8(str))
    layout.glyphs.push_back(font.GlyphIndex(cp));
  float pen = 0.f;
  // Each glyph's advance is taken together with the glyph after it, so a pair adjustment lands on
  // the first of the two; the last glyph is paired with index 0. Example: advances of 10 and 12 at
  // scale 0.5 give x = {0, 5} and width 11.
  for (size_t i = 0; i < layout.glyphs.size(); ++i)
  {
    layout.x.push_back(pen);
    const int next = i + 1 < layout.glyphs.size() ? layout.glyphs[i + 1] : 0;
    pen += static_cast<float>(font.Advance(layout.glyphs[i], next)) * scale;
  }
  layout.width = pen;
  return layout;
}

// Where a laid-out text starts (x) and where its baseline lies (y) inside bounds.
void PlaceText(const IText& text, const TextLayout& layout, const IRECT& bounds, float& x, float& baseline)
{
  switch (text.mAlign)
  {
  case EAlign::Near:
    x = bounds.L;
    break;
  case EAlign::Center:
    x = bounds.MW() - 0.5f * layout.width;
    break;
  case EAlign::Far:
    x = bounds.R - layout.width;
    break;
  }
  // Descent is negative, so Middle centres the box from ascent above to descent below the
  // baseline: ascent 8 and descent -2 put the baseline at MH + 3, spanning MH - 5 to MH + 5.
  // Bottom places the lowest descender on bounds.B.
  switch (text.mVAlign)
  {
  case EVAlign::Top:
    baseline = bounds.T + layout.ascent;
    break;
  case EVAlign::Middle:
    baseline = bounds.MH() + 0.5f * (layout.ascent + layout.descent);
    break;
  case EVAlign::Bottom:
    baseline = bounds.B + layout.descent;
    break;
  }
}
} // namespace

// --- Back buffer and regions ------------------------------------------------------------------------

void IGraphics::RecreateBackBuffer()
{
  // Sizes are kept at least 1 by 1 so a zero-sized window still gets a surface. When the size is
  // unchanged the surface and its pixels are kept as they are.
  const int w = std::max(1, WindowWidth()), h = std::max(1, WindowHeight());
  if (mBackBuffer && cairo_image_surface_get_width(mBackBuffer) == w &&
      cairo_image_surface_get_height(mBackBuffer) == h)
    return;
  // The context refers to the surface, so it is destroyed first; the new surface's contents are
  // undefined, hence the full redraw.
  if (mContext) cairo_destroy(mContext);
  if (mBackBuffer) cairo_surface_destroy(mBackBuffer);
  mBackBuffer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  mContext = cairo_create(mBackBuffer);
  mFullRedraw = true;
}

IGraphics::PixelView IGraphics::GetBackBufferPixels() const
{
  if (!mBackBuffer) return {};
  // Pending Cairo drawing is flushed so the returned memory holds every finished operation before
  // the caller reads it.
  cairo_surface_flush(mBackBuffer);
  return {cairo_image_surface_get_data(mBackBuffer), cairo_image_surface_get_width(mBackBuffer),
          cairo_image_surface_get_height(mBackBuffer), cairo_image_surface_get_stride(mBackBuffer)};
}

void IGraphics::ApplyRegionClip()
{
  // The region is in logical units but clips in window pixels: the transform is set aside, each
  // rectangle is scaled by the total scale and pixel-aligned, then the transform is put back. The
  // path is cleared first so no earlier path joins the clip.
  cairo_matrix_t matrix;
  cairo_get_matrix(mContext, &matrix);
  cairo_identity_matrix(mContext);
  cairo_new_path(mContext);
  const float s = GetTotalScale();
  for (const IRECT& r : mRegion)
  {
    const IRECT p = r.GetScaled(s).GetPixelAligned();
    cairo_rectangle(mContext, p.L, p.T, p.W(), p.H());
  }
  cairo_clip(mContext);
  cairo_set_matrix(mContext, &matrix);
}

void IGraphics::DrawRegion(const std::vector<IRECT>& region)
{
  // A context in an error state would ignore every call, so the frame is skipped and mInFrame
  // stays false.
  if (!mContext || cairo_status(mContext) != CAIRO_STATUS_SUCCESS) return;
  mRegion = region;
  mInFrame = true;
  const float s = GetTotalScale();
  // The outer save is matched by the last restore below, which returns transform, clip and
  // operator to their state before the frame.
  cairo_save(mContext);
  cairo_identity_matrix(mContext);
  cairo_reset_clip(mContext);
  ApplyRegionClip();
  // Everything below the controls is opaque black: the window never shows stale pixels.
  cairo_set_source_rgb(mContext, 0.0, 0.0, 0.0);
  // SOURCE replaces the pixels rather than blending over them, so everything inside the clip
  // becomes opaque black whatever was there; OVER is restored for the controls.
  cairo_set_operator(mContext, CAIRO_OPERATOR_SOURCE);
  cairo_paint(mContext);
  cairo_set_operator(mContext, CAIRO_OPERATOR_OVER);
  cairo_scale(mContext, s, s);

  // Aligned to whole pixels like the clip, so nothing that the clip lets through is skipped.
  std::vector<IRECT> area;
  for (const IRECT& r : region)
    area.push_back(r.GetScaled(s).GetPixelAligned().GetScaled(1.f / s));
  // Controls are drawn in list order, so later ones paint over earlier ones. A hidden control's
  // last drawn rectangle is emptied.
  for (size_t i = 0; i < mControls.size(); ++i)
  {
    IControl& control = *mControls[i];
    if (control.IsHidden())
    {
      control.mLastDrawnRECT = IRECT();
      continue;
    }
    // The test uses the rectangle widened by kPaintMargin, so a control that paints slightly
    // outside its own rectangle is redrawn when only that fringe is dirty.
    const IRECT painted = control.mRECT.GetPadded(kPaintMargin);
    if (std::none_of(area.begin(), area.end(), [&](const IRECT& r) { return r.Intersects(painted); }))
      continue;
    // Each control runs between save and restore so clips, transforms and operators it sets end
    // with it.
    cairo_save(mContext);
    control.Draw(*this);
    cairo_restore(mContext);
    control.mLastDrawnRECT = control.mRECT;
  }
  cairo_save(mContext);
  // Dialogs come after every control and so sit on top of them.
  DrawDialogs();
  cairo_restore(mContext);
  cairo_restore(mContext);
  cairo_surface_flush(mBackBuffer);
  // With mInFrame false, drawing calls outside a frame only record and touch no pixels.
  mRegion.clear();
  mInFrame = false;
}

void IGraphics::PathClipRegion(const IRECT& bounds)
{
  // Recorded before the frame check, so the recorder sees the call even outside a frame.
  Record("PathClipRegion", IColor(), bounds);
  if (!mInFrame) return;
  // Resetting and reapplying the frame's region lets a control widen its clip back to the whole
  // region but never past it; bounds are in the present user space, so the scaled logical units.
  cairo_reset_clip(mContext);
  if (!mRegion.empty()) ApplyRegionClip();
  if (bounds.Empty()) return;
  cairo_new_path(mContext);
  cairo_rectangle(mContext, bounds.L, bounds.T, bounds.W(), bounds.H());
  cairo_clip(mContext);
}

// --- Paint helpers ----------------------------------------------------------------------------------

void IGraphics::Record(const char* op, const IColor& color, const IRECT& rect,
                       std::initializer_list<float> args, const char* text)
{
  // Recording is optional; a null text is kept as an empty string.
  if (!mRecorder) return;
  mRecorder->push_back({op, color, rect, std::vector<float>(args), text ? text : ""});
}

void IGraphics::SetSource(const IColor& color, const IBlend* pBlend)
{
  // The blend's weight multiplies the colour's clamped alpha: A = 128 with weight 0.5 gives about
  // 0.25. Clobber uses SOURCE, replacing pixels inside the shape, and Add sums them; any other
  // method blends over.
  const double weight = pBlend ? pBlend->mWeight : 1.0;
  cairo_set_source_rgba(mContext, color.R / 255.0, color.G / 255.0, color.B / 255.0,
                        std::clamp(color.A, 0, 255) / 255.0 * weight);
  cairo_operator_t op = CAIRO_OPERATOR_OVER;
  if (pBlend && pBlend->mMethod == EBlend::Clobber) op = CAIRO_OPERATOR_SOURCE;
  if (pBlend && pBlend->mMethod == EBlend::Add) op = CAIRO_OPERATOR_ADD;
  cairo_set_operator(mContext, op);
}

void IGraphics::Fill(const IColor& color, const IBlend* pBlend)
{
  SetSource(color, pBlend);
  cairo_fill(mContext);
  // The operator goes back to OVER so a later call does not inherit Clobber or Add.
  cairo_set_operator(mContext, CAIRO_OPERATOR_OVER);
}

void IGraphics::Stroke(const IColor& color, const IBlend* pBlend, float thickness)
{
  SetSource(color, pBlend);
  // A negative thickness is clamped to 0.
  cairo_set_line_width(mContext, std::max(0.f, thickness));
  cairo_set_line_cap(mContext, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(mContext, CAIRO_LINE_JOIN_MITER);
  cairo_stroke(mContext);
  cairo_set_operator(mContext, CAIRO_OPERATOR_OVER);
}

void IGraphics::PathRoundRect(const IRECT& r, float tl, float tr, float br, float bl)
{
  cairo_new_path(mContext);
  // Each radius is clamped to half the shorter side so opposite corners never overlap; NaN or
  // infinite radii count as 0. Example: a 40 by 20 rectangle asked for radius 15 gets 10.
  const float limit = 0.5f * std::min(r.W(), r.H());
  const auto radius = [limit](float c)
  { return std::clamp(std::isfinite(c) ? c : 0.f, 0.f, std::max(0.f, limit)); };
  tl = radius(tl);
  tr = radius(tr);
  br = radius(br);
  bl = radius(bl);
  // The outline runs clockwise from the top edge. Each corner arc starts where the preceding line
  // ends, so the edges join without gaps.
  cairo_move_to(mContext, r.L + tl, r.T);
  cairo_line_to(mContext, r.R - tr, r.T);
  if (tr > 0.f) cairo_arc(mContext, r.R - tr, r.T + tr, tr, -0.5 * kPi, 0.0);
  cairo_line_to(mContext, r.R, r.B - br);
  if (br > 0.f) cairo_arc(mContext, r.R - br, r.B - br, br, 0.0, 0.5 * kPi);
  cairo_line_to(mContext, r.L + bl, r.B);
  if (bl > 0.f) cairo_arc(mContext, r.L + bl, r.B - bl, bl, 0.5 * kPi, kPi);
  cairo_line_to(mContext, r.L, r.T + tl);
  if (tl > 0.f) cairo_arc(mContext, r.L + tl, r.T + tl, tl, kPi, 1.5 * kPi);
  cairo_close_path(mContext);
}

void IGraphics::PathArc(float cx, float cy, float r, float a1, float a2)
{
  // A new path keeps the arc from being joined to a leftover point. Increasing angles run
  // clockwise, decreasing ones counter-clockwise: 0 to 90 is the quarter from 12 to 3 o'clock.
  cairo_new_path(mContext);
  if (a2 >= a1)
    cairo_arc(mContext, cx, cy, r, ToCairoAngle(a1), ToCairoAngle(a2));
  else
    cairo_arc_negative(mContext, cx, cy, r, ToCairoAngle(a1), ToCairoAngle(a2));
}

// --- Primitives -------------------------------------------------------------------------------------

void IGraphics::FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend)
{
  // Every primitive records before the frame and emptiness checks, so the recorder also lists
  // calls that draw nothing.
  Record("FillRect", color, bounds);
  if (!mInFrame || bounds.Empty()) return;
  cairo_new_path(mContext);
  cairo_rectangle(mContext, bounds.L, bounds.T, bounds.W(), bounds.H());
  Fill(color, pBlend);
}

void IGraphics::DrawRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend, float thickness)
{
  Record("DrawRect", color, bounds, {thickness});
  if (!mInFrame || bounds.Empty()) return;
  cairo_new_path(mContext);
  cairo_rectangle(mContext, bounds.L, bounds.T, bounds.W(), bounds.H());
  Stroke(color, pBlend, thickness);
}

void IGraphics::FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius,
                              const IBlend* pBlend)
{
  Record("FillRoundRect", color, bounds, {cornerRadius});
  if (!mInFrame || bounds.Empty()) return;
  PathRoundRect(bounds, cornerRadius, cornerRadius, cornerRadius, cornerRadius);
  Fill(color, pBlend);
}

void IGraphics::FillRoundRect(const IColor& color, const IRECT& bounds, float cRTL, float cRTR, float cRBR,
                              float cRBL, const IBlend* pBlend)
{
  Record("FillRoundRect4", color, bounds, {cRTL, cRTR, cRBR, cRBL});
  if (!mInFrame || bounds.Empty()) return;
  PathRoundRect(bounds, cRTL, cRTR, cRBR, cRBL);
  Fill(color, pBlend);
}

void IGraphics::DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius,
                              const IBlend* pBlend, float thickness)
{
  Record("DrawRoundRect", color, bounds, {cornerRadius, thickness});
  if (!mInFrame || bounds.Empty()) return;
  PathRoundRect(bounds, cornerRadius, cornerRadius, cornerRadius, cornerRadius);
  Stroke(color, pBlend, thickness);
}

void IGraphics::DrawRoundRect(const IColor& color, const IRECT& bounds, float cRTL, float cRTR, float cRBR,
                              float cRBL, const IBlend* pBlend, float thickness)
{
  Record("DrawRoundRect4", color, bounds, {cRTL, cRTR, cRBR, cRBL, thickness});
  if (!mInFrame || bounds.Empty()) return;
  PathRoundRect(bounds, cRTL, cRTR, cRBR, cRBL);
  Stroke(color, pBlend, thickness);
}

namespace
{
void PathEllipse(cairo_t* cr, const IRECT& r)
{
  cairo_new_path(cr);
  // The unit circle is added under a temporary scale; Cairo keeps the path in device coordinates,
  // so after the restore the ellipse shape stays while a later stroke uses an unstretched line
  // width.
  cairo_save(cr);
  cairo_translate(cr, r.MW(), r.MH());
  cairo_scale(cr, 0.5 * r.W(), 0.5 * r.H());
  cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2.0 * kPi);
  cairo_restore(cr);
}
} // namespace

void IGraphics::FillEllipse(const IColor& color, const IRECT& bounds, const IBlend* pBlend)
{
  Record("FillEllipse", color, bounds);
  if (!mInFrame || bounds.Empty()) return;
  PathEllipse(mContext, bounds);
  Fill(color, pBlend);
}

void IGraphics::DrawEllipse(const IColor& color, const IRECT& bounds, const IBlend* pBlend, float thickness)
{
  Record("DrawEllipse", color, bounds, {thickness});
  if (!mInFrame || bounds.Empty()) return;
  PathEllipse(mContext, bounds);
  Stroke(color, pBlend, thickness);
}

void IGraphics::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* pBlend)
{
  // Circles go through the ellipse calls, so they are recorded as FillEllipse and DrawEllipse.
  FillEllipse(color, IRECT(cx - r, cy - r, cx + r, cy + r), pBlend);
}

void IGraphics::DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* pBlend,
                           float thickness)
{
  DrawEllipse(color, IRECT(cx - r, cy - r, cx + r, cy + r), pBlend, thickness);
}

void IGraphics::DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                        const IBlend* pBlend, float thickness)
{
  Record("DrawArc", color, IRECT(cx - r, cy - r, cx + r, cy + r), {a1, a2, thickness});
  // The test !(r > 0) also turns away a NaN radius.
  if (!mInFrame || !(r > 0.f)) return;
  PathArc(cx, cy, r, a1, a2);
  Stroke(color, pBlend, thickness);
}

void IGraphics::FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                        const IBlend* pBlend)
{
  Record("FillArc", color, IRECT(cx - r, cy - r, cx + r, cy + r), {a1, a2});
  if (!mInFrame || !(r > 0.f)) return;
  PathArc(cx, cy, r, a1, a2);
  // Joining the arc's end to the centre and closing makes a pie slice rather than a chord.
  cairo_line_to(mContext, cx, cy);
  cairo_close_path(mContext);
  Fill(color, pBlend);
}

void IGraphics::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* pBlend,
                         float thickness)
{
  // The recorded rectangle is made from the endpoints as given, with no ordering of left and
  // right.
  Record("DrawLine", color, IRECT(x1, y1, x2, y2), {thickness});
  if (!mInFrame) return;
  cairo_new_path(mContext);
  cairo_move_to(mContext, x1, y1);
  cairo_line_to(mContext, x2, y2);
  Stroke(color, pBlend, thickness);
}

void IGraphics::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                             const IBlend* pBlend)
{
  const float x[3] = {x1, x2, x3}, y[3] = {y1, y2, y3};
  // Triangles go through the polygon calls and are recorded under the polygon names.
  FillConvexPolygon(color, x, y, 3, pBlend);
}

void IGraphics::DrawTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                             const IBlend* pBlend, float thickness)
{
  const float x[3] = {x1, x2, x3}, y[3] = {y1, y2, y3};
  DrawConvexPolygon(color, x, y, 3, pBlend, thickness);
}

namespace
{
IRECT PolygonBounds(const float* x, const float* y, int n)
{
  // Starts from the first point, so n must be at least 1; both callers require 3 or more.
  IRECT r(x[0], y[0], x[0], y[0]);
  for (int i = 1; i < n; ++i)
    r = IRECT(std::min(r.L, x[i]), std::min(r.T, y[i]), std::max(r.R, x[i]), std::max(r.B, y[i]));
  return r;
}

void PathPolygon(cairo_t* cr, const float* x, const float* y, int n)
{
  cairo_new_path(cr);
  cairo_move_to(cr, x[0], y[0]);
  for (int i = 1; i < n; ++i)
    cairo_line_to(cr, x[i], y[i]);
  cairo_close_path(cr);
}
} // namespace

// The polygon's bounds as the rectangle, then the arguments, then the points as x, y pairs.
void IGraphics::RecordPolygon(const char* op, const IColor& color, const float* x, const float* y,
                              int nPoints, std::initializer_list<float> args)
{
  if (!mRecorder) return;
  // The points are appended to the entry Record has just pushed. Example: triangle (0,0), (10,0),
  // (0,5) records rectangle (0,0,10,5), then any arguments, then 0, 0, 10, 0, 0, 5.
  Record(op, color, PolygonBounds(x, y, nPoints), args);
  for (int i = 0; i < nPoints; ++i)
  {
    mRecorder->back().args.push_back(x[i]);
    mRecorder->back().args.push_back(y[i]);
  }
}

void IGraphics::FillConvexPolygon(const IColor& color, const float* x, const float* y, int nPoints,
                                  const IBlend* pBlend)
{
  // Unlike the rectangle calls, invalid input is turned away before recording, so it leaves no
  // entry.
  if (!x || !y || nPoints < 3) return;
  RecordPolygon("FillConvexPolygon", color, x, y, nPoints, {});
  if (!mInFrame) return;
  PathPolygon(mContext, x, y, nPoints);
  Fill(color, pBlend);
}

void IGraphics::DrawConvexPolygon(const IColor& color, const float* x, const float* y, int nPoints,
                                  const IBlend* pBlend, float thickness)
{
  if (!x || !y || nPoints < 3) return;
  RecordPolygon("DrawConvexPolygon", color, x, y, nPoints, {thickness});
  if (!mInFrame) return;
  PathPolygon(mContext, x, y, nPoints);
  Stroke(color, pBlend, thickness);
}

// --- Text -------------------------------------------------------------------------------------------

bool IGraphics::LoadFont(const char* fontID, const char* fileNameOrResID)
{
  // Only embedded resources are looked up; a name with no resource fails.
  const EmbeddedResource* resource = FindEmbeddedResource(fileNameOrResID);
  return resource && LoadFont(fontID, resource->data, static_cast<int>(resource->size));
}

bool IGraphics::LoadFont(const char* fontID, const void* data, int dataSize)
{
  if (!fontID) return false;
  std::unique_ptr<TrueTypeFont> font = TrueTypeFont::Load(data, dataSize);
  if (!font) return false;
  TrueTypeFont* raw = font.get();
  // The old font in this slot is checked before being replaced, since the move destroys it and
  // mFirstFont would otherwise point at freed memory. A replaced first font makes the new one
  // first; otherwise the first loaded font stays the fallback.
  auto& slot = mFonts[fontID];
  if (slot.get() == mFirstFont) mFirstFont = nullptr;
  slot = std::move(font);
  if (!mFirstFont) mFirstFont = raw;
  mFullRedraw = true;
  return true;
}

TrueTypeFont* IGraphics::FindFont(const char* fontID) const
{
  // A null ID is looked up as an empty string; an unknown ID falls back to the first loaded font,
  // which is null when none is loaded.
  if (auto it = mFonts.find(fontID ? fontID : ""); it != mFonts.end()) return it->second.get();
  return mFirstFont;
}

float IGraphics::MeasureText(const IText& text, const char* str, IRECT& bounds) const
{
  TrueTypeFont* font = FindFont(text.mFont);
  if (!font || !str)
  {
    // Without a font or string, bounds shrinks to an empty rectangle at its own top-left corner.
    bounds = IRECT(bounds.L, bounds.T, bounds.L, bounds.T);
    return 0.f;
  }
  const TextLayout layout = LayOut(*font, text.mSize, str);
  float x = 0.f, baseline = 0.f;
  PlaceText(text, layout, bounds, x, baseline);
  // The result is the text's box as placed inside the given bounds: from ascent above the baseline
  // to the descent below it, as wide as the pen's travel.
  bounds = IRECT(x, baseline - layout.ascent, x + layout.width, baseline - layout.descent);
  return layout.width;
}

float IGraphics::MeasureText(const IText& text, const char* str) const
{
  // Bounds defaults here, so placement plays no part and only the width matters.
  IRECT bounds;
  return MeasureText(text, str, bounds);
}

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend)
{
  Record("DrawText", text.mFGColor, bounds, {text.mSize}, str);
  // The run is drawn in the text's foreground colour; DrawTextRun takes the colour separately.
  DrawTextRun(text, str, bounds, pBlend, text.mFGColor);
}

void IGraphics::DrawTextRun(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend,
                            const IColor& color)
{
  TrueTypeFont* font = FindFont(text.mFont);
  if (!mInFrame || !font || !str || !*str || !(text.mSize > 0.f)) return;
  const TextLayout layout = LayOut(*font, text.mSize, str);
  float x = 0.f, baseline = 0.f;
  PlaceText(text, layout, bounds, x, baseline);

  // Glyph masks are in device pixels: draw them in device space, the pen in logical units times the
  // scale of the present transform (draw scale times screen scale).
  cairo_matrix_t matrix;
  cairo_get_matrix(mContext, &matrix);
  // The scale is read from the transform's xx entry alone, so it stands for both axes.
  const double s = matrix.xx;
  cairo_save(mContext);
  cairo_identity_matrix(mContext);
  // Rotation is about the centre of bounds, converted to device pixels by the same offset and
  // scale as the glyphs.
  if (text.mAngle != 0.f)
  {
    const double cx = matrix.x0 + bounds.MW() * s, cy = matrix.y0 + bounds.MH() * s;
    cairo_translate(mContext, cx, cy);
    cairo_rotate(mContext, ToRadians(text.mAngle));
    cairo_translate(mContext, -cx, -cy);
  }
  SetSource(color, pBlend);
  const float pixelHeight = static_cast<float>(text.mSize * s);
  // The baseline is rounded to a whole pixel, while each pen x is split into a whole pixel and a
  // quarter-pixel phase used to pick the glyph's rendering. Example: penX 13.6 gives whole 13 and
  // quarter floor(2.4) = 2, masked at 13 + glyph.x0. Glyphs without a mask are skipped.
  const double baselinePx = std::round(matrix.y0 + baseline * s);
  for (size_t i = 0; i < layout.glyphs.size(); ++i)
  {
    const double penX = matrix.x0 + (x + layout.x[i]) * s;
    const double whole = std::floor(penX);
    const int quarter = static_cast<int>(std::floor((penX - whole) * 4.0)) & 3;
    const TrueTypeFont::Glyph& glyph = font->GetGlyph(layout.glyphs[i], pixelHeight, quarter);
    if (glyph.mask) cairo_mask_surface(mContext, glyph.mask, whole + glyph.x0, baselinePx + glyph.y0);
  }
  cairo_restore(mContext);
}

// --- SVG --------------------------------------------------------------------------------------------

ISVG IGraphics::LoadSVG(const char* fileNameOrResID, const char* units, float dpi)
{
  const EmbeddedResource* resource = FindEmbeddedResource(fileNameOrResID);
  // Only embedded resources are looked up; a missing one gives an empty ISVG.
  return resource ? LoadSVG(resource->data, static_cast<int>(resource->size), units, dpi) : ISVG();
}

// The size is reported in pixels at dpi; units names the unit callers expect it in, and only "px"
// is used by this editor.
ISVG IGraphics::LoadSVG(const void* data, int dataSize, const char*, float dpi)
{
  if (!data || dataSize <= 0) return ISVG();
  GError* error = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(static_cast<const guint8*>(data), static_cast<gsize>(dataSize), &error);
  if (error) g_error_free(error);
  if (!handle) return ISVG();
  // A dpi that is not positive falls back to 72.
  rsvg_handle_set_dpi(handle, dpi > 0.f ? dpi : 72.0);
  // The document owns the handle from here, so each early return below releases it.
  auto doc = std::make_shared<const SVGDocument>(handle);
  double w = 0.0, h = 0.0;
  // When librsvg cannot give a size in pixels, the viewBox's width and height are used; without a
  // viewBox the document is turned away.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h))
  {
    gboolean hasW = FALSE, hasH = FALSE, hasViewBox = FALSE;
    RsvgLength lw, lh;
    RsvgRectangle viewBox;
    rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &lw, &hasH, &lh, &hasViewBox, &viewBox);
    if (!hasViewBox) return ISVG();
    w = viewBox.width;
    h = viewBox.height;
  }
  // A zero, negative or NaN size is turned away, which also keeps the divisions in DrawSVG away
  // from zero.
  if (!(w > 0.0) || !(h > 0.0)) return ISVG();
  ISVG svg;
  svg.mDoc = doc;
  svg.mWidth = static_cast<float>(w);
  svg.mHeight = static_cast<float>(h);
  return svg;
}

void IGraphics::DrawSVG(const ISVG& svg, const IRECT& bounds, const IBlend* pBlend)
{
  Record("DrawSVG", IColor(), bounds);
  if (!mInFrame || !svg || bounds.Empty()) return;
  // The drawing keeps its proportions, fitted inside bounds and centred. Example: a 100 by 50
  // drawing in a 200 by 200 box gets scale min(2, 4) = 2, so 200 by 100, offset 50 from the top.
  const float scale = std::min(bounds.W() / svg.W(), bounds.H() / svg.H());
  const float w = svg.W() * scale, h = svg.H() * scale;
  cairo_save(mContext);
  cairo_translate(mContext, bounds.MW() - 0.5f * w, bounds.MH() - 0.5f * h);
  const double weight = pBlend ? pBlend->mWeight : 1.0;
  // Below full weight the drawing is rendered into a group and then painted at that alpha, so
  // overlapping parts fade as one image rather than each darkening the others.
  if (weight < 1.0) cairo_push_group(mContext);
  const RsvgRectangle viewport{0.0, 0.0, w, h};
  GError* error = nullptr;
  rsvg_handle_render_document(svg.mDoc->Handle(), mContext, &viewport, &error);
  if (error) g_error_free(error);
  if (weight < 1.0)
  {
    cairo_pop_group_to_source(mContext);
    cairo_paint_with_alpha(mContext, weight);
  }
  cairo_restore(mContext);
}

} // namespace igraphics
} // namespace iplug
