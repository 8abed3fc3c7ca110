// The drawing back end on Linux: Cairo on an image surface (the same pixels headless and on screen),
// SVG through librsvg.

#include <algorithm>
#include <cmath>
#include <numbers>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "framework/igraphics/IGraphicsBackEnd.h"

namespace iplug
{
namespace igraphics
{

// An SVG document kept by ISVG.
class SVGDocument
{
public:
  // Takes over one reference to the handle, which the destructor gives back with g_object_unref.
  explicit SVGDocument(RsvgHandle* handle) : mHandle(handle) {}
  ~SVGDocument() { g_object_unref(mHandle); }
  // Copying is deleted so that no two documents drop the same reference to the handle.
  SVGDocument(const SVGDocument&) = delete;
  SVGDocument& operator=(const SVGDocument&) = delete;

  RsvgHandle* Handle() const { return mHandle; }

private:
  // The parsed document that DrawSVG renders through Handle(), owned by this object for its whole
  // life.
  RsvgHandle* mHandle;
};

namespace
{

// Draws every frame into a single ARGB32 image surface through a single Cairo context. SetSize
// must succeed before BeginFrame will start a frame, and each frame runs from BeginFrame to
// EndFrame.
class CairoBackEnd final : public DrawingBackEnd
{
public:
  // Release destroys the context before the surface it draws into.
  ~CairoBackEnd() override { Release(); }

  // A resize makes a new surface and context, so the old pixels are dropped.
  bool SetSize(int w, int h) override
  {
    Release();
    mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    mContext = cairo_create(mSurface);
    // Cairo reports a failure as an error status, not as a null pointer. On failure both objects
    // are released and left null, so Pixels returns an empty view and BeginFrame returns false.
    if (cairo_status(mContext) == CAIRO_STATUS_SUCCESS) return true;
    Release();
    return false;
  }

  IGraphics::PixelView Pixels() const override
  {
    if (!mSurface) return {};
    // The flush makes sure pending drawing has reached memory before the raw bytes are handed out.
    // Each row takes stride bytes, which can be more than width times four.
    cairo_surface_flush(mSurface);
    return {cairo_image_surface_get_data(mSurface), cairo_image_surface_get_width(mSurface),
            cairo_image_surface_get_height(mSurface), cairo_image_surface_get_stride(mSurface)};
  }

  bool BeginFrame(const std::vector<IRECT>& pixelRegion, float scale) override
  {
    // A context in an error state draws nothing, so the frame is refused.
    if (!mContext || cairo_status(mContext) != CAIRO_STATUS_SUCCESS) return false;
    mRegion = pixelRegion;
    // This save is undone by the restore in EndFrame. Any Save made during the frame must be
    // matched by a Restore before EndFrame, or EndFrame pops the wrong state.
    cairo_save(mContext);
    // The identity matrix is set before clipping and clearing, so the region is read in window
    // pixels rather than scaled units.
    cairo_identity_matrix(mContext);
    cairo_reset_clip(mContext);
    ClipToRegion();
    cairo_set_source_rgb(mContext, 0.0, 0.0, 0.0);
    // The SOURCE operator writes opaque black over every pixel inside the clip instead of blending
    // with the last frame. OVER is then set back for normal drawing.
    cairo_set_operator(mContext, CAIRO_OPERATOR_SOURCE);
    cairo_paint(mContext);
    cairo_set_operator(mContext, CAIRO_OPERATOR_OVER);
    // The scale comes after the clip and the clear, so controls draw in editor units. At scale 2,
    // a 10-unit rectangle covers 20 pixels.
    cairo_scale(mContext, scale, scale);
    return true;
  }

  void EndFrame() override
  {
    cairo_restore(mContext);
    cairo_surface_flush(mSurface);
    // The region holds only for the frame that set it.
    mRegion.clear();
  }

  void Save() override { cairo_save(mContext); }
  void Restore() override { cairo_restore(mContext); }

  void ClipTo(const IRECT& bounds) override
  {
    // The clip is rebuilt from the frame region each time, so each call replaces the previous
    // ClipTo instead of narrowing it further. Empty bounds leave just the frame region. The bounds
    // are in the current, scaled user space.
    cairo_reset_clip(mContext);
    ClipToRegion();
    if (bounds.Empty()) return;
    cairo_new_path(mContext);
    cairo_rectangle(mContext, bounds.L, bounds.T, bounds.W(), bounds.H());
    cairo_clip(mContext);
  }

  void Fill(const DrawPath& path, const IColor& color, const IBlend* pBlend) override
  {
    SetPath(path);
    SetSource(color, pBlend);
    cairo_fill(mContext);
    // The operator is put back to OVER so that Clobber or Add does not carry over to drawing that
    // sets no operator of its own, such as DrawSVG.
    cairo_set_operator(mContext, CAIRO_OPERATOR_OVER);
  }

  void Stroke(const DrawPath& path, const IColor& color, const IBlend* pBlend, float thickness) override
  {
    SetPath(path);
    SetSource(color, pBlend);
    // A negative thickness is drawn as zero. Cap and join are set on every stroke, since an
    // earlier stroke may have left other values.
    cairo_set_line_width(mContext, std::max(0.f, thickness));
    cairo_set_line_cap(mContext, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(mContext, CAIRO_LINE_JOIN_MITER);
    cairo_stroke(mContext);
    cairo_set_operator(mContext, CAIRO_OPERATOR_OVER);
  }

  void DrawGlyph(const TrueTypeFont::Glyph& glyph, int x, int y, const IColor& color, const IBlend* pBlend,
                 float angleDegrees, float cx, float cy) override
  {
    // The mask's bytes are Cairo's A8 layout; the surface only borrows them.
    cairo_surface_t* mask =
        cairo_image_surface_create_for_data(const_cast<unsigned char*>(glyph.mask.data()), CAIRO_FORMAT_A8,
                                            glyph.width, glyph.height, glyph.stride);
    // The glyph is placed in window pixels at (x, y), whatever the frame scale. The rotation turns
    // about (cx, cy) in those same pixels.
    cairo_save(mContext);
    cairo_identity_matrix(mContext);
    if (angleDegrees != 0.f)
    {
      cairo_translate(mContext, cx, cy);
      // Degrees become radians, so 90 gives pi/2.
      cairo_rotate(mContext, static_cast<double>(angleDegrees) * std::numbers::pi / 180.0);
      cairo_translate(mContext, -cx, -cy);
    }
    SetSource(color, pBlend);
    // The source colour is painted only where the mask has alpha, with the mask's top-left corner
    // at (x, y).
    cairo_mask_surface(mContext, mask, x, y);
    // The restore also gives back the operator that SetSource changed. The mask is destroyed only
    // after Cairo has finished using it.
    cairo_restore(mContext);
    cairo_surface_destroy(mask);
  }

  void DrawSVG(const SVGDocument& doc, const IRECT& bounds, const IBlend* pBlend) override
  {
    cairo_save(mContext);
    // The document's origin moves to the top-left corner of the bounds. The viewport below then
    // scales the document into the size of the bounds.
    cairo_translate(mContext, bounds.L, bounds.T);
    const double weight = pBlend ? pBlend->mWeight : 1.0;
    // With a weight below 1, the document is drawn into a group first and then painted at that
    // alpha. This way overlapping shapes fade together as one image, not one by one.
    if (weight < 1.0) cairo_push_group(mContext);
    const RsvgRectangle viewport{0.0, 0.0, bounds.W(), bounds.H()};
    GError* error = nullptr;
    rsvg_handle_render_document(doc.Handle(), mContext, &viewport, &error);
    // A rendering error is freed and otherwise ignored, and the frame goes on.
    if (error) g_error_free(error);
    if (weight < 1.0)
    {
      cairo_pop_group_to_source(mContext);
      cairo_paint_with_alpha(mContext, weight);
    }
    cairo_restore(mContext);
  }

private:
  // The pointers are reset to null, so calling this again is harmless, for example from the
  // destructor after a failed SetSize.
  void Release()
  {
    if (mContext) cairo_destroy(mContext);
    if (mSurface) cairo_surface_destroy(mSurface);
    mContext = nullptr;
    mSurface = nullptr;
  }

  // Narrows the current clip to the union of the region's rectangles. The matrix is set to
  // identity because the region is in window pixels while the current matrix may hold the frame
  // scale. The old matrix is put back afterwards so later drawing keeps its scale.
  void ClipToRegion()
  {
    cairo_matrix_t matrix;
    cairo_get_matrix(mContext, &matrix);
    cairo_identity_matrix(mContext);
    cairo_new_path(mContext);
    for (const IRECT& p : mRegion)
      cairo_rectangle(mContext, p.L, p.T, p.W(), p.H());
    cairo_clip(mContext);
    cairo_set_matrix(mContext, &matrix);
  }

  // Angles are in radians. Because Cairo keeps path points in device space, the path keeps the
  // ellipse's shape after the restore.
  void SetPath(const DrawPath& path)
  {
    cairo_new_path(mContext);
    for (const DrawPath::Segment& seg : path.segments)
    {
      switch (seg.op)
      {
      case DrawPath::Op::Move:
        cairo_move_to(mContext, seg.x, seg.y);
        break;
      case DrawPath::Op::Line:
        cairo_line_to(mContext, seg.x, seg.y);
        break;
      case DrawPath::Op::Arc:
        // The negated test also skips NaN radii. A zero scale would leave a matrix that cannot be
        // inverted and put the context into an error state.
        if (!(seg.rx > 0.f) || !(seg.ry > 0.f)) break;
        cairo_save(mContext);
        // The unit circle is moved to (x, y) and stretched by rx and ry, which gives an ellipse.
        // If a2 is at least a1 the arc runs in increasing angle, otherwise it runs backwards.
        cairo_translate(mContext, seg.x, seg.y);
        cairo_scale(mContext, seg.rx, seg.ry);
        if (seg.a2 >= seg.a1)
          cairo_arc(mContext, 0.0, 0.0, 1.0, seg.a1, seg.a2);
        else
          cairo_arc_negative(mContext, 0.0, 0.0, 1.0, seg.a1, seg.a2);
        cairo_restore(mContext);
        break;
      case DrawPath::Op::Close:
        cairo_close_path(mContext);
        break;
      }
    }
  }

  // Alpha is A, clamped to 0 to 255, divided by 255 and multiplied by the blend weight. For
  // example, A 128 with weight 0.5 gives about 0.25. Clobber replaces the pixels under the shape,
  // Add sums with them, and every other method draws over them.
  void SetSource(const IColor& color, const IBlend* pBlend)
  {
    const double weight = pBlend ? pBlend->mWeight : 1.0;
    cairo_set_source_rgba(mContext, color.R / 255.0, color.G / 255.0, color.B / 255.0,
                          std::clamp(color.A, 0, 255) / 255.0 * weight);
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    if (pBlend && pBlend->mMethod == EBlend::Clobber) op = CAIRO_OPERATOR_SOURCE;
    if (pBlend && pBlend->mMethod == EBlend::Add) op = CAIRO_OPERATOR_ADD;
    cairo_set_operator(mContext, op);
  }

  // Both handles are owned, stay null until SetSize succeeds, and are freed by Release.
  cairo_surface_t* mSurface = nullptr;
  cairo_t* mContext = nullptr;
  std::vector<IRECT> mRegion; // the frame's region in window pixels
};

} // namespace

std::unique_ptr<DrawingBackEnd> DrawingBackEnd::Create()
{
  // The new back end has no surface yet, so BeginFrame fails until SetSize succeeds.
  return std::make_unique<CairoBackEnd>();
}

// Parses SVG bytes and reports the size in pixels through width and height. If the size cannot be
// resolved in pixels, the viewBox size is used instead. If there is no viewBox either, null is
// returned and width and height are left unchanged.
std::shared_ptr<const SVGDocument> LoadSVGDocument(const void* data, int dataSize, float dpi, float& width,
                                                   float& height)
{
  GError* error = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(static_cast<const guint8*>(data), static_cast<gsize>(dataSize), &error);
  // Only a null handle counts as failure. Any error object is simply freed.
  if (error) g_error_free(error);
  if (!handle) return nullptr;
  // The DPI is set before the size query, so physical units are converted at this DPI.
  rsvg_handle_set_dpi(handle, dpi);
  // The handle is wrapped before the size checks, so the shared pointer also releases it on the
  // null return.
  auto doc = std::make_shared<const SVGDocument>(handle);
  double w = 0.0, h = 0.0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h))
  {
    gboolean hasW = FALSE, hasH = FALSE, hasViewBox = FALSE;
    RsvgLength lw, lh;
    RsvgRectangle viewBox;
    rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &lw, &hasH, &lh, &hasViewBox, &viewBox);
    if (!hasViewBox) return nullptr;
    w = viewBox.width;
    h = viewBox.height;
  }
  width = static_cast<float>(w);
  height = static_cast<float>(h);
  return doc;
}

} // namespace igraphics
} // namespace iplug
