// IGraphics' drawing calls, the same on every platform: they record, lay out paths and text in
// logical units, and hand them to the platform's back end (IGraphicsBackEnd.h). The frame loop's
// drawing of a region is here too.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/igraphics/EmbeddedResources.h"
#include "framework/igraphics/IGraphics.h"
#include "framework/igraphics/IGraphicsBackEnd.h"
#include "framework/igraphics/TrueTypeFont.h"
#include "framework/iplug/TextUtils.h"

namespace iplug
{
namespace igraphics
{

namespace
{
constexpr double kPi = std::numbers::pi;

// Our angles run clockwise from 12 o'clock; the paths' clockwise (y down) from 3 o'clock.
double ToPathAngle(float degrees)
{
  // Worked numbers: 0 degrees (12 o'clock) gives -90 degrees, which is -pi/2, pointing up in
  // y-down space; 90 degrees gives 0, which is 3 o'clock; 180 gives pi/2, which is straight down.
  return static_cast<double>(degrees - 90.f) * kPi / 180.0;
}

// One laid-out line of text. glyphs and x are parallel, so x[i] is where glyph i's pen starts.
// width is the pen after the last advance, so it covers advances and not ink extents.
struct TextLayout
{
  std::vector<int> glyphs;
  std::vector<float> x; // pen position of each glyph, logical units from the text's start
  float width = 0.f;
  float ascent = 0.f;  // logical units, positive
  float descent = 0.f; // logical units, negative
};

TextLayout LayOut(TrueTypeFont& font, float size, const char* str)
{
  TextLayout layout;
  // Converts the font's own units to logical units for the requested size; ascent, descent and
  // every advance are multiplied by it.
  const float scale = font.ScaleForHeight(size);
  layout.ascent = static_cast<float>(font.Ascent()) * scale;
  layout.descent = static_cast<float>(font.Descent()) * scale;
  // A null string still yields ascent and descent, so a caller can place an empty line; width
  // stays 0 and there are no glyphs.
  if (!str) return layout;
  for (char32_t cp : DecodeUtf8(str))
    layout.glyphs.push_back(font.GlyphIndex(cp));
  float pen = 0.f;
  for (size_t i = 0; i < layout.glyphs.size(); ++i)
  {
    layout.x.push_back(pen);
    // The following glyph is passed so the advance can depend on the pair; the last glyph gets 0
    // as its neighbour.
    const int next = i + 1 < layout.glyphs.size() ? layout.glyphs[i + 1] : 0;
    pen += static_cast<float>(font.Advance(layout.glyphs[i], next)) * scale;
  }
  layout.width = pen;
  return layout;
}

// Where a laid-out text starts (x) and where its baseline lies (y) inside bounds.
void PlaceText(const IText& text, const TextLayout& layout, const IRECT& bounds, float& x, float& baseline)
{
  // Horizontal placement. Example: bounds L=10, R=110 and width 40 give Near x=10, Center
  // x=60-20=40, Far x=70.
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
  switch (text.mVAlign)
  {
  case EVAlign::Top:
    baseline = bounds.T + layout.ascent;
    break;
  case EVAlign::Middle:
    // descent is negative, so this centres the ascent-to-descent box. Example: ascent 12 and
    // descent -4 give baseline = MH+4, and the box runs from MH-8 to MH+8.
    baseline = bounds.MH() + 0.5f * (layout.ascent + layout.descent);
    break;
  case EVAlign::Bottom:
    // With a negative descent, the baseline sits above B by the descender depth, so descenders end
    // exactly at B.
    baseline = bounds.B + layout.descent;
    break;
  }
}
} // namespace

// --- Back buffer and regions ------------------------------------------------------------------------

void IGraphics::RecreateBackBuffer()
{
  // Clamped to at least 1 by 1, so a zero-sized window still gets a buffer.
  const int w = std::max(1, WindowWidth()), h = std::max(1, WindowHeight());
  const PixelView pixels = mBackEnd->Pixels();
  // Skips reallocating when a buffer of this size already exists. A new buffer does not hold the
  // previous frame, so everything must be redrawn.
  if (pixels.data && pixels.width == w && pixels.height == h) return;
  mBackEnd->SetSize(w, h);
  mFullRedraw = true;
}

IGraphics::PixelView IGraphics::GetBackBufferPixels() const
{
  return mBackEnd->Pixels();
}

void IGraphics::DrawRegion(const std::vector<IRECT>& region)
{
  // The region arrives in logical units; it is scaled to window pixels and aligned before it
  // becomes the frame's clip.
  const float s = GetTotalScale();
  std::vector<IRECT> pixels;
  for (const IRECT& r : region)
    pixels.push_back(r.GetScaled(s).GetPixelAligned());
  // Everything below the controls is opaque black: the window never shows stale pixels.
  if (!mBackEnd->BeginFrame(pixels, s)) return;
  // mInFrame gates every paint call; outside a frame the calls below only record.
  mInFrame = true;

  // Aligned to whole pixels like the clip, so nothing that the clip lets through is skipped.
  std::vector<IRECT> area;
  // Back to logical units, so control rectangles can be tested against the same area the clip
  // allows.
  for (const IRECT& r : pixels)
    area.push_back(r.GetScaled(1.f / s));
  // Controls paint in index order, so a later control paints over an earlier one where they
  // overlap.
  for (size_t i = 0; i < mControls.size(); ++i)
  {
    IControl& control = *mControls[i];
    // A hidden control is skipped and its last drawn rectangle is cleared to an empty IRECT.
    if (control.IsHidden())
    {
      control.mLastDrawnRECT = IRECT();
      continue;
    }
    // Padded by kPaintMargin, so paint that spills a little outside mRECT still causes a redraw
    // when only the spill area is dirty.
    const IRECT painted = control.mRECT.GetPadded(kPaintMargin);
    if (std::none_of(area.begin(), area.end(), [&](const IRECT& r) { return r.Intersects(painted); }))
      continue;
    // Save and Restore around each Draw keep a control's clip or transform changes from leaking
    // into the next control.
    mBackEnd->Save();
    control.Draw(*this);
    mBackEnd->Restore();
    control.mLastDrawnRECT = control.mRECT;
  }
  // Dialogs come after every control, so they always lie on top.
  mBackEnd->Save();
  DrawDialogs();
  mBackEnd->Restore();
  mBackEnd->EndFrame();
  mInFrame = false;
}

void IGraphics::PathClipRegion(const IRECT& bounds)
{
  // Recorded even outside a frame; only the clipping itself needs the back end.
  Record("PathClipRegion", IColor(), bounds);
  if (!mInFrame) return;
  mBackEnd->ClipTo(bounds);
}

// --- Paint helpers ----------------------------------------------------------------------------------

void IGraphics::Record(const char* op, const IColor& color, const IRECT& rect,
                       std::initializer_list<float> args, const char* text, const char* font)
{
  // Without a recorder nothing is stored. Null text or font pointers are stored as empty strings.
  if (!mRecorder) return;
  mRecorder->push_back({op, color, rect, std::vector<float>(args), text ? text : "", font ? font : ""});
}

namespace
{
// Four corners clockwise in y-down space, then closed.
DrawPath RectPath(const IRECT& r)
{
  DrawPath path;
  path.MoveTo(r.L, r.T);
  path.LineTo(r.R, r.T);
  path.LineTo(r.R, r.B);
  path.LineTo(r.L, r.B);
  path.Close();
  return path;
}

DrawPath RoundRectPath(const IRECT& r, float tl, float tr, float br, float bl)
{
  // Each radius is limited to half the shorter side. Non-finite values become 0, negatives are
  // clamped to 0, and an inverted rectangle's negative limit becomes 0. Example: a 40 by 20
  // rectangle with radius 15 uses 10.
  const float limit = 0.5f * std::min(r.W(), r.H());
  const auto radius = [limit](float c)
  { return std::clamp(std::isfinite(c) ? c : 0.f, 0.f, std::max(0.f, limit)); };
  tl = radius(tl);
  tr = radius(tr);
  br = radius(br);
  bl = radius(bl);
  DrawPath path;
  path.MoveTo(r.L + tl, r.T);
  path.LineTo(r.R - tr, r.T);
  // Quarter arcs in path angles, each starting where the preceding straight edge ends, so the
  // outline runs TL, TR, BR, BL clockwise without gaps.
  if (tr > 0.f) path.Arc(r.R - tr, r.T + tr, tr, tr, -0.5 * kPi, 0.0);
  path.LineTo(r.R, r.B - br);
  if (br > 0.f) path.Arc(r.R - br, r.B - br, br, br, 0.0, 0.5 * kPi);
  path.LineTo(r.L + bl, r.B);
  if (bl > 0.f) path.Arc(r.L + bl, r.B - bl, bl, bl, 0.5 * kPi, kPi);
  path.LineTo(r.L, r.T + tl);
  if (tl > 0.f) path.Arc(r.L + tl, r.T + tl, tl, tl, kPi, 1.5 * kPi);
  path.Close();
  return path;
}

DrawPath EllipsePath(const IRECT& r)
{
  DrawPath path;
  // One full-turn arc with the bounds' half width and half height as radii.
  path.Arc(r.MW(), r.MH(), 0.5f * r.W(), 0.5f * r.H(), 0.0, 2.0 * kPi);
  path.Close();
  return path;
}

DrawPath ArcPath(float cx, float cy, float r, float a1, float a2)
{
  DrawPath path;
  // Left open, so a stroke draws only the curve; FillArc closes it itself.
  path.Arc(cx, cy, r, r, ToPathAngle(a1), ToPathAngle(a2));
  return path;
}

// Needs n of at least 1 for x[0] and y[0]; the polygon callers reject fewer than 3 points before
// reaching here.
DrawPath PolygonPath(const float* x, const float* y, int n)
{
  DrawPath path;
  path.MoveTo(x[0], y[0]);
  for (int i = 1; i < n; ++i)
    path.LineTo(x[i], y[i]);
  path.Close();
  return path;
}
} // namespace

// --- Primitives -------------------------------------------------------------------------------------

void IGraphics::FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend)
{
  // Recording comes before the frame and empty-bounds checks, so a recording captures calls that
  // are not drawn.
  Record("FillRect", color, bounds);
  if (!mInFrame || bounds.Empty()) return;
  mBackEnd->Fill(RectPath(bounds), color, pBlend);
}

void IGraphics::DrawRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend, float thickness)
{
  Record("DrawRect", color, bounds, {thickness});
  if (!mInFrame || bounds.Empty()) return;
  mBackEnd->Stroke(RectPath(bounds), color, pBlend, thickness);
}

void IGraphics::FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius,
                              const IBlend* pBlend)
{
  Record("FillRoundRect", color, bounds, {cornerRadius});
  if (!mInFrame || bounds.Empty()) return;
  mBackEnd->Fill(RoundRectPath(bounds, cornerRadius, cornerRadius, cornerRadius, cornerRadius), color,
                 pBlend);
}

void IGraphics::FillRoundRect(const IColor& color, const IRECT& bounds, float cRTL, float cRTR, float cRBR,
                              float cRBL, const IBlend* pBlend)
{
  Record("FillRoundRect4", color, bounds, {cRTL, cRTR, cRBR, cRBL});
  if (!mInFrame || bounds.Empty()) return;
  mBackEnd->Fill(RoundRectPath(bounds, cRTL, cRTR, cRBR, cRBL), color, pBlend);
}

void IGraphics::DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius,
                              const IBlend* pBlend, float thickness)
{
  Record("DrawRoundRect", color, bounds, {cornerRadius, thickness});
  if (!mInFrame || bounds.Empty()) return;
  mBackEnd->Stroke(RoundRectPath(bounds, cornerRadius, cornerRadius, cornerRadius, cornerRadius), color,
                   pBlend, thickness);
}

void IGraphics::DrawRoundRect(const IColor& color, const IRECT& bounds, float cRTL, float cRTR, float cRBR,
                              float cRBL, const IBlend* pBlend, float thickness)
{
  Record("DrawRoundRect4", color, bounds, {cRTL, cRTR, cRBR, cRBL, thickness});
  if (!mInFrame || bounds.Empty()) return;
  mBackEnd->Stroke(RoundRectPath(bounds, cRTL, cRTR, cRBR, cRBL), color, pBlend, thickness);
}

void IGraphics::FillEllipse(const IColor& color, const IRECT& bounds, const IBlend* pBlend)
{
  Record("FillEllipse", color, bounds);
  if (!mInFrame || bounds.Empty()) return;
  mBackEnd->Fill(EllipsePath(bounds), color, pBlend);
}

void IGraphics::DrawEllipse(const IColor& color, const IRECT& bounds, const IBlend* pBlend, float thickness)
{
  Record("DrawEllipse", color, bounds, {thickness});
  if (!mInFrame || bounds.Empty()) return;
  mBackEnd->Stroke(EllipsePath(bounds), color, pBlend, thickness);
}

void IGraphics::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* pBlend)
{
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
  // Written as !(r > 0) so a NaN radius is rejected too.
  if (!mInFrame || !(r > 0.f)) return;
  mBackEnd->Stroke(ArcPath(cx, cy, r, a1, a2), color, pBlend, thickness);
}

void IGraphics::FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                        const IBlend* pBlend)
{
  Record("FillArc", color, IRECT(cx - r, cy - r, cx + r, cy + r), {a1, a2});
  if (!mInFrame || !(r > 0.f)) return;
  DrawPath path = ArcPath(cx, cy, r, a1, a2);
  // Joining the arc's end to the centre and closing turns the arc into a pie slice.
  path.LineTo(cx, cy);
  path.Close();
  mBackEnd->Fill(path, color, pBlend);
}

void IGraphics::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* pBlend,
                         float thickness)
{
  // The rectangle is built straight from the endpoints and may be inverted. There is no empty
  // check, so a zero-length line still reaches Stroke.
  Record("DrawLine", color, IRECT(x1, y1, x2, y2), {thickness});
  if (!mInFrame) return;
  DrawPath path;
  path.MoveTo(x1, y1);
  path.LineTo(x2, y2);
  mBackEnd->Stroke(path, color, pBlend, thickness);
}

void IGraphics::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                             const IBlend* pBlend)
{
  // Triangles go through the convex polygon path, so they share its recording format and checks.
  const float x[3] = {x1, x2, x3}, y[3] = {y1, y2, y3};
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
  // Needs n of at least 1; the bounds grow point by point from the first point.
  IRECT r(x[0], y[0], x[0], y[0]);
  for (int i = 1; i < n; ++i)
    r = IRECT(std::min(r.L, x[i]), std::min(r.T, y[i]), std::max(r.R, x[i]), std::max(r.B, y[i]));
  return r;
}
} // namespace

// The polygon's bounds as the rectangle, then the arguments, then the points as x, y pairs.
void IGraphics::RecordPolygon(const char* op, const IColor& color, const float* x, const float* y,
                              int nPoints, std::initializer_list<float> args)
{
  // The recorder is checked first so bounds are not computed needlessly. The points are appended
  // to the entry Record just pushed. Example: args {thickness} with 3 points stores 1 + 6 floats.
  if (!mRecorder) return;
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
  // Unlike the other primitives, invalid input here is neither recorded nor drawn.
  if (!x || !y || nPoints < 3) return;
  RecordPolygon("FillConvexPolygon", color, x, y, nPoints, {});
  if (!mInFrame) return;
  mBackEnd->Fill(PolygonPath(x, y, nPoints), color, pBlend);
}

void IGraphics::DrawConvexPolygon(const IColor& color, const float* x, const float* y, int nPoints,
                                  const IBlend* pBlend, float thickness)
{
  if (!x || !y || nPoints < 3) return;
  RecordPolygon("DrawConvexPolygon", color, x, y, nPoints, {thickness});
  if (!mInFrame) return;
  mBackEnd->Stroke(PolygonPath(x, y, nPoints), color, pBlend, thickness);
}

// --- Text -------------------------------------------------------------------------------------------

bool IGraphics::LoadFont(const char* fontID, const char* fileNameOrResID)
{
  const EmbeddedResource* resource = FindEmbeddedResource(fileNameOrResID);
  // A missing resource fails without calling the data overload; the resource size is narrowed to
  // int.
  return resource && LoadFont(fontID, resource->data, static_cast<int>(resource->size));
}

bool IGraphics::LoadFont(const char* fontID, const void* data, int dataSize)
{
  if (!fontID) return false;
  std::unique_ptr<TrueTypeFont> font = TrueTypeFont::Load(data, dataSize);
  if (!font) return false;
  TrueTypeFont* raw = font.get();
  // mFirstFont is the fallback for unknown ids. When the font being replaced was that fallback, it
  // is cleared so the new font takes its place and no dangling pointer is kept.
  auto& slot = mFonts[fontID];
  if (slot.get() == mFirstFont) mFirstFont = nullptr;
  slot = std::move(font);
  if (!mFirstFont) mFirstFont = raw;
  // Loaded text can look different now, so the whole window is redrawn.
  mFullRedraw = true;
  return true;
}

TrueTypeFont* IGraphics::FindFont(const char* fontID) const
{
  // A null id looks up the empty name. Unknown ids fall back to mFirstFont, which is null when no
  // font has loaded.
  if (auto it = mFonts.find(fontID ? fontID : ""); it != mFonts.end()) return it->second.get();
  return mFirstFont;
}

float IGraphics::MeasureText(const IText& text, const char* str, IRECT& bounds) const
{
  TrueTypeFont* font = FindFont(text.mFont);
  // With no font or no string, bounds collapse to a zero-size rectangle at its own top-left corner
  // and the width is 0.
  if (!font || !str)
  {
    bounds = IRECT(bounds.L, bounds.T, bounds.L, bounds.T);
    return 0.f;
  }
  const TextLayout layout = LayOut(*font, text.mSize, str);
  float x = 0.f, baseline = 0.f;
  PlaceText(text, layout, bounds, x, baseline);
  // The box spans from the top of the ascent to the bottom of the descent. Example: baseline 20,
  // ascent 12 and descent -4 give T=8 and B=24.
  bounds = IRECT(x, baseline - layout.ascent, x + layout.width, baseline - layout.descent);
  return layout.width;
}

float IGraphics::MeasureText(const IText& text, const char* str) const
{
  // Placement inside a default IRECT is computed and discarded; only the width is wanted.
  IRECT bounds;
  return MeasureText(text, str, bounds);
}

std::string IGraphics::FitText(const IText& text, const std::string& str, float width) const
{
  // A string that already fits is returned unchanged, without an ellipsis.
  if (MeasureText(text, str.c_str()) <= width) return str;
  std::string kept = str;
  while (!kept.empty())
  {
    // Whole characters only: a cut never leaves part of a UTF-8 sequence.
    kept.resize(PrevUtf8Boundary(kept, kept.size()));
    const std::string candidate = kept + kEllipsis;
    if (MeasureText(text, candidate.c_str()) <= width) return candidate;
  }
  return {};
}

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend)
{
  // Recorded with the foreground colour and size; DrawTextRun takes the colour separately from
  // text.
  Record("DrawText", text.mFGColor, bounds, {text.mSize}, str, text.mFont);
  DrawTextRun(text, str, bounds, pBlend, text.mFGColor);
}

void IGraphics::DrawTextRun(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend,
                            const IColor& color)
{
  TrueTypeFont* font = FindFont(text.mFont);
  // Empty strings and sizes that are zero, negative or NaN draw nothing.
  if (!mInFrame || !font || !str || !*str || !(text.mSize > 0.f)) return;
  const TextLayout layout = LayOut(*font, text.mSize, str);
  float x = 0.f, baseline = 0.f;
  PlaceText(text, layout, bounds, x, baseline);

  // Glyph masks are in window pixels: the pen goes from logical units to window pixels, each glyph
  // at the quarter pixel nearest below it, on a whole-pixel baseline.
  const float s = GetTotalScale();
  // The centre of bounds in window pixels is the pivot that the back end turns glyphs about for
  // mAngle.
  const float cx = bounds.MW() * s, cy = bounds.MH() * s;
  const float pixelHeight = text.mSize * s;
  // The baseline is rounded to a whole window pixel, so every glyph of a line shares the same row.
  const double baselinePx = std::round(static_cast<double>(baseline) * s);
  for (size_t i = 0; i < layout.glyphs.size(); ++i)
  {
    const double penX = static_cast<double>(x + layout.x[i]) * s;
    const double whole = std::floor(penX);
    // Example: penX 12.6 gives whole 12 and fraction 0.6, so 0.6 * 4 = 2.4 floors to quarter 2.
    // The & 3 keeps the value within 0..3.
    const int quarter = static_cast<int>(std::floor((penX - whole) * 4.0)) & 3;
    const TrueTypeFont::Glyph& glyph = font->GetGlyph(layout.glyphs[i], pixelHeight, quarter);
    // Glyphs without ink, such as spaces, are skipped. The pen still moves past them because
    // positions come from the layout.
    if (glyph.HasInk())
      mBackEnd->DrawGlyph(glyph, static_cast<int>(whole) + glyph.x0, static_cast<int>(baselinePx) + glyph.y0,
                          color, pBlend, text.mAngle, cx, cy);
  }
}

// --- SVG --------------------------------------------------------------------------------------------

ISVG IGraphics::LoadSVG(const char* fileNameOrResID, const char* units, float dpi)
{
  // A name with no embedded resource gives an empty ISVG.
  const EmbeddedResource* resource = FindEmbeddedResource(fileNameOrResID);
  return resource ? LoadSVG(resource->data, static_cast<int>(resource->size), units, dpi) : ISVG();
}

// The size is reported in pixels at dpi; units names the unit callers expect it in, and only "px"
// is used by this editor.
ISVG IGraphics::LoadSVG(const void* data, int dataSize, const char*, float dpi)
{
  if (!data || dataSize <= 0) return ISVG();
  ISVG svg;
  // A dpi that is zero or negative falls back to 72.
  svg.mDoc = LoadSVGDocument(data, dataSize, dpi > 0.f ? dpi : 72.f, svg.mWidth, svg.mHeight);
  // A document without a positive width and height, including NaN, is returned as an empty ISVG.
  if (!svg.mDoc || !(svg.mWidth > 0.f) || !(svg.mHeight > 0.f)) return ISVG();
  return svg;
}

void IGraphics::DrawSVG(const ISVG& svg, const IRECT& bounds, const IBlend* pBlend)
{
  Record("DrawSVG", IColor(), bounds);
  if (!mInFrame || !svg || bounds.Empty()) return;
  // Uniform scale to fit, then centred. Example: a 100 by 50 drawing in 80 by 80 bounds scales by
  // min(0.8, 1.6) = 0.8 to 80 by 40, placed 20 above and below the middle.
  const float scale = std::min(bounds.W() / svg.W(), bounds.H() / svg.H());
  const float w = svg.W() * scale, h = svg.H() * scale;
  const float l = bounds.MW() - 0.5f * w, t = bounds.MH() - 0.5f * h;
  mBackEnd->DrawSVG(*svg.mDoc, IRECT(l, t, l + w, t + h), pBlend);
}

} // namespace igraphics
} // namespace iplug
