// The drawing back end on Windows: GDI+ on a back buffer of our own (premultiplied BGRA, the same
// words as Cairo's ARGB32), so the window and the tests read the pixels directly. SVG drawings are
// shown from their images pre-rendered on Linux and built into the module (resources/*.svg.png),
// resampled to the size they are drawn at.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include <windows.h>

#include <gdiplus.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "framework/igraphics/EmbeddedResources.h"
#include "framework/igraphics/IGraphicsBackEnd.h"

namespace iplug
{
namespace igraphics
{

namespace
{

// GDI+ is started by the first back end of the process and shut down with the last, so the module
// leaves nothing running when the host closes its editors (and never does either from DllMain).
class GdiPlusSession
{
public:
  GdiPlusSession()
  {
    std::lock_guard<std::mutex> lock(sMutex);
    if (sUsers++ > 0) return;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&sToken, &input, nullptr) != Gdiplus::Ok) sToken = 0;
  }
  ~GdiPlusSession()
  {
    std::lock_guard<std::mutex> lock(sMutex);
    if (--sUsers > 0 || sToken == 0) return;
    Gdiplus::GdiplusShutdown(sToken);
    sToken = 0;
  }
  GdiPlusSession(const GdiPlusSession&) = delete;
  GdiPlusSession& operator=(const GdiPlusSession&) = delete;

  bool Started() const { return sToken != 0; }

private:
  static inline std::mutex sMutex;
  static inline int sUsers = 0;
  static inline ULONG_PTR sToken = 0;
};

// A premultiplied 0xAARRGGBB word of the colour at the blend's weight and a further coverage.
uint32_t Premultiplied(const IColor& color, float weight, int coverage = 255)
{
  const int a = static_cast<int>(std::lround(std::clamp(color.A, 0, 255) * std::clamp(weight, 0.f, 1.f))) *
                coverage / 255;
  const auto channel = [a](int v) { return static_cast<uint32_t>((std::clamp(v, 0, 255) * a + 127) / 255); };
  return static_cast<uint32_t>(a) << 24 | channel(color.R) << 16 | channel(color.G) << 8 | channel(color.B);
}

float Weight(const IBlend* pBlend)
{
  return pBlend ? pBlend->mWeight : 1.f;
}

// Our arcs' angles are parametric (as Cairo draws an ellipse: a circle scaled); GDI+ measures an
// elliptical arc's angles geometrically.
float GeometricDegrees(double parametric, float rx, float ry)
{
  return static_cast<float>(std::atan2(ry * std::sin(parametric), rx * std::cos(parametric)) * 180.0 /
                            3.14159265358979323846);
}

void AddPath(Gdiplus::GraphicsPath& out, const DrawPath& path)
{
  constexpr double kTurn = 2.0 * 3.14159265358979323846;
  Gdiplus::PointF current, start;
  bool haveCurrent = false;
  for (const DrawPath::Segment& seg : path.segments)
  {
    switch (seg.op)
    {
    case DrawPath::Op::Move:
      out.StartFigure();
      current = start = Gdiplus::PointF(seg.x, seg.y);
      haveCurrent = true;
      break;
    case DrawPath::Op::Line:
    {
      const Gdiplus::PointF to(seg.x, seg.y);
      if (haveCurrent) out.AddLine(current, to);
      if (!haveCurrent) start = to;
      current = to;
      haveCurrent = true;
      break;
    }
    case DrawPath::Op::Arc:
    {
      if (!(seg.rx > 0.f) || !(seg.ry > 0.f)) break;
      const Gdiplus::RectF box(seg.x - seg.rx, seg.y - seg.ry, 2.f * seg.rx, 2.f * seg.ry);
      const double span = seg.a2 - seg.a1;
      float from = static_cast<float>(seg.a1 * 360.0 / kTurn),
            sweep = static_cast<float>(span * 360.0 / kTurn);
      if (seg.rx != seg.ry && std::fabs(span) < kTurn)
      {
        from = GeometricDegrees(seg.a1, seg.rx, seg.ry);
        sweep = GeometricDegrees(seg.a2, seg.rx, seg.ry) - from;
        while (span > 0.0 && sweep < 0.f)
          sweep += 360.f;
        while (span < 0.0 && sweep > 0.f)
          sweep -= 360.f;
      }
      const Gdiplus::PointF begin(seg.x + seg.rx * static_cast<float>(std::cos(seg.a1)),
                                  seg.y + seg.ry * static_cast<float>(std::sin(seg.a1)));
      if (haveCurrent) out.AddLine(current, begin);
      if (!haveCurrent) start = begin;
      out.AddArc(box, from, sweep);
      current = Gdiplus::PointF(seg.x + seg.rx * static_cast<float>(std::cos(seg.a2)),
                                seg.y + seg.ry * static_cast<float>(std::sin(seg.a2)));
      haveCurrent = true;
      break;
    }
    case DrawPath::Op::Close:
      out.CloseFigure();
      current = start;
      break;
    }
  }
}

} // namespace

// An SVG document on Windows: the image pre-rendered from it at 4 pixels per unit
// (premultiplied BGRA words), and its last resampling, which is what an editor draws every frame.
class SVGDocument
{
public:
  SVGDocument(std::vector<uint32_t> pixels, int w, int h) : mPixels(std::move(pixels)), mWidth(w), mHeight(h)
  {
  }

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

  // The image resampled to w by h pixels (each an average over the source area it covers).
  const std::vector<uint32_t>& Resampled(int w, int h) const
  {
    if (w == mCachedWidth && h == mCachedHeight) return mCache;
    // Across, then down; four premultiplied channels in floating point.
    std::vector<float> across(static_cast<size_t>(w) * static_cast<size_t>(mHeight) * 4, 0.f);
    const auto spans = [](int from, int to)
    {
      // For each target index: the source indices and their weights.
      std::vector<std::vector<std::pair<int, float>>> result(static_cast<size_t>(to));
      const double step = static_cast<double>(from) / to;
      for (int i = 0; i < to; ++i)
      {
        const double a = i * step, b = (i + 1) * step;
        for (int s = static_cast<int>(std::floor(a)); s < std::min(from, static_cast<int>(std::ceil(b))); ++s)
        {
          const double covered = std::min<double>(b, s + 1) - std::max<double>(a, s);
          if (covered > 0.0)
            result[static_cast<size_t>(i)].emplace_back(s, static_cast<float>(covered / step));
        }
      }
      return result;
    };
    const auto columns = spans(mWidth, w), rows = spans(mHeight, h);
    for (int y = 0; y < mHeight; ++y)
      for (int x = 0; x < w; ++x)
        for (const auto& [sx, weight] : columns[static_cast<size_t>(x)])
        {
          const uint32_t p =
              mPixels[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(sx)];
          float* out =
              &across[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
          for (int c = 0; c < 4; ++c)
            out[c] += weight * static_cast<float>((p >> (8 * c)) & 0xFF);
        }
    mCache.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
      {
        float sum[4] = {0.f, 0.f, 0.f, 0.f};
        for (const auto& [sy, weight] : rows[static_cast<size_t>(y)])
          for (int c = 0; c < 4; ++c)
            sum[c] += weight *
                      across[(static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 +
                             static_cast<size_t>(c)];
        uint32_t p = 0;
        for (int c = 0; c < 4; ++c)
          p |= static_cast<uint32_t>(std::clamp(std::lround(sum[c]), 0l, 255l)) << (8 * c);
        mCache[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = p;
      }
    mCachedWidth = w;
    mCachedHeight = h;
    return mCache;
  }

private:
  std::vector<uint32_t> mPixels;
  int mWidth;
  int mHeight;
  mutable std::vector<uint32_t> mCache;
  mutable int mCachedWidth = 0;
  mutable int mCachedHeight = 0;
};

namespace
{

class GdiPlusBackEnd final : public DrawingBackEnd
{
public:
  ~GdiPlusBackEnd() override { Release(); }

  bool SetSize(int w, int h) override
  {
    Release();
    if (!mSession.Started() || w <= 0 || h <= 0) return false;
    mPixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF000000u);
    mWidth = w;
    mHeight = h;
    mBitmap = std::make_unique<Gdiplus::Bitmap>(w, h, 4 * w, PixelFormat32bppPARGB,
                                                reinterpret_cast<BYTE*>(mPixels.data()));
    if (mBitmap->GetLastStatus() == Gdiplus::Ok) mGraphics.reset(Gdiplus::Graphics::FromImage(mBitmap.get()));
    if (mGraphics && mGraphics->GetLastStatus() == Gdiplus::Ok) return true;
    Release();
    return false;
  }

  IGraphics::PixelView Pixels() const override
  {
    if (!mGraphics) return {};
    mGraphics->Flush(Gdiplus::FlushIntentionSync);
    return {reinterpret_cast<const unsigned char*>(mPixels.data()), mWidth, mHeight, 4 * mWidth};
  }

  bool BeginFrame(const std::vector<IRECT>& pixelRegion, float scale) override
  {
    if (!mGraphics) return false;
    Gdiplus::Graphics& g = *mGraphics;
    g.ResetTransform();
    Prepare(g);
    mRegion.MakeEmpty();
    for (const IRECT& r : pixelRegion)
      mRegion.Union(Gdiplus::RectF(r.L, r.T, r.W(), r.H()));
    g.SetClip(&mRegion);
    Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    for (const IRECT& r : pixelRegion)
      g.FillRectangle(&black, Gdiplus::RectF(r.L, r.T, r.W(), r.H()));
    g.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    g.ScaleTransform(scale, scale);
    mScale = scale;
    return true;
  }

  void EndFrame() override
  {
    mGraphics->ResetClip();
    mGraphics->ResetTransform();
    mGraphics->Flush(Gdiplus::FlushIntentionSync);
    mStates.clear();
  }

  void Save() override { mStates.push_back(mGraphics->Save()); }

  void Restore() override
  {
    if (mStates.empty()) return;
    mGraphics->Restore(mStates.back());
    mStates.pop_back();
  }

  void ClipTo(const IRECT& bounds) override
  {
    Gdiplus::Graphics& g = *mGraphics;
    // The frame's region is in window pixels: set it without the scale.
    Gdiplus::Matrix transform;
    g.GetTransform(&transform);
    g.ResetTransform();
    g.SetClip(&mRegion);
    g.SetTransform(&transform);
    if (!bounds.Empty())
      g.SetClip(Gdiplus::RectF(bounds.L, bounds.T, bounds.W(), bounds.H()), Gdiplus::CombineModeIntersect);
  }

  void Fill(const DrawPath& path, const IColor& color, const IBlend* pBlend) override
  {
    Gdiplus::GraphicsPath shape(Gdiplus::FillModeWinding);
    AddPath(shape, path);
    Draw(color, pBlend,
         [&](Gdiplus::Graphics& g, const Gdiplus::Color& c)
         {
           Gdiplus::SolidBrush brush(c);
           g.FillPath(&brush, &shape);
         });
  }

  void Stroke(const DrawPath& path, const IColor& color, const IBlend* pBlend, float thickness) override
  {
    // GDI+ draws a pen of width 0 one pixel wide; Cairo draws nothing.
    if (!(thickness > 0.f)) return;
    Gdiplus::GraphicsPath shape(Gdiplus::FillModeWinding);
    AddPath(shape, path);
    Draw(color, pBlend,
         [&](Gdiplus::Graphics& g, const Gdiplus::Color& c)
         {
           Gdiplus::Pen pen(c, thickness);
           pen.SetLineCap(Gdiplus::LineCapFlat, Gdiplus::LineCapFlat, Gdiplus::DashCapFlat);
           pen.SetLineJoin(Gdiplus::LineJoinMiter);
           g.DrawPath(&pen, &shape);
         });
  }

  void DrawGlyph(const TrueTypeFont::Glyph& glyph, int x, int y, const IColor& color, const IBlend* pBlend,
                 float angleDegrees, float cx, float cy) override
  {
    Draw(color, pBlend,
         [&](Gdiplus::Graphics& g, const Gdiplus::Color& c)
         {
           // The glyph as an image of the colour with the mask as its coverage.
           const IColor straight(c.GetA(), c.GetR(), c.GetG(), c.GetB());
           mGlyphPixels.resize(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height));
           for (int row = 0; row < glyph.height; ++row)
             for (int col = 0; col < glyph.width; ++col)
               mGlyphPixels[static_cast<size_t>(row * glyph.width + col)] =
                   Premultiplied(straight, 1.f, glyph.mask[static_cast<size_t>(row * glyph.stride + col)]);
           Gdiplus::Bitmap image(glyph.width, glyph.height, 4 * glyph.width, PixelFormat32bppPARGB,
                                 reinterpret_cast<BYTE*>(mGlyphPixels.data()));
           DrawImageInPixels(g, image, Gdiplus::Rect(x, y, glyph.width, glyph.height), angleDegrees, cx, cy);
         });
  }

  void DrawSVG(const SVGDocument& doc, const IRECT& bounds, const IBlend* pBlend) override
  {
    // The pre-rendered image maps bounds to whole window pixels and is resampled to exactly them.
    const int left = static_cast<int>(std::lround(bounds.L * mScale));
    const int top = static_cast<int>(std::lround(bounds.T * mScale));
    const int w = static_cast<int>(std::lround(bounds.R * mScale)) - left;
    const int h = static_cast<int>(std::lround(bounds.B * mScale)) - top;
    if (w <= 0 || h <= 0) return;
    const std::vector<uint32_t>& resampled = doc.Resampled(w, h);
    const uint32_t* pixels = resampled.data();
    // Faded drawings need a copy; the cached resampling is drawn as it is.
    std::vector<uint32_t> faded;
    const float weight = Weight(pBlend);
    if (weight < 1.f)
    {
      faded = resampled;
      for (uint32_t& p : faded)
      {
        uint32_t scaled = 0;
        for (int c = 0; c < 4; ++c)
          scaled |= static_cast<uint32_t>(std::lround(((p >> (8 * c)) & 0xFF) * weight)) << (8 * c);
        p = scaled;
      }
      pixels = faded.data();
    }
    // GDI+ only reads a bitmap that is drawn from.
    Gdiplus::Bitmap image(w, h, 4 * w, PixelFormat32bppPARGB,
                          reinterpret_cast<BYTE*>(const_cast<uint32_t*>(pixels)));
    DrawImageInPixels(*mGraphics, image, Gdiplus::Rect(left, top, w, h), 0.f, 0.f, 0.f);
  }

private:
  void Release()
  {
    mLayerGraphics.reset();
    mLayer.reset();
    mLayerPixels.clear();
    mGraphics.reset();
    mBitmap.reset();
    mPixels.clear();
    mStates.clear();
    mWidth = mHeight = 0;
  }

  static void Prepare(Gdiplus::Graphics& g)
  {
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // Pixel i covers [i, i + 1), as in Cairo.
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
  }

  // Draws an image 1:1 at window pixels (turned about (cx, cy) when angleDegrees is not 0).
  static void DrawImageInPixels(Gdiplus::Graphics& g, Gdiplus::Bitmap& image, const Gdiplus::Rect& dest,
                                float angleDegrees, float cx, float cy)
  {
    Gdiplus::Matrix transform;
    g.GetTransform(&transform);
    g.ResetTransform();
    if (angleDegrees != 0.f)
    {
      g.TranslateTransform(cx, cy);
      g.RotateTransform(angleDegrees);
      g.TranslateTransform(-cx, -cy);
    }
    g.SetInterpolationMode(angleDegrees != 0.f ? Gdiplus::InterpolationModeBilinear
                                               : Gdiplus::InterpolationModeNearestNeighbor);
    g.DrawImage(&image, dest, 0, 0, dest.Width, dest.Height, Gdiplus::UnitPixel);
    g.SetTransform(&transform);
  }

  // Draws with source-over directly; the other blends draw the shape's coverage into a layer first
  // and combine it with the back buffer here, as Cairo's operators do (GDI+ has no adding operator,
  // and its copying one ignores coverage).
  template <class DrawFn>
  void Draw(const IColor& color, const IBlend* pBlend, DrawFn draw)
  {
    const float weight = Weight(pBlend);
    if (!pBlend || pBlend->mMethod == EBlend::Default)
    {
      const uint32_t p = Premultiplied(color, weight);
      const int a = static_cast<int>(p >> 24);
      draw(*mGraphics, Gdiplus::Color(static_cast<BYTE>(a), static_cast<BYTE>(std::clamp(color.R, 0, 255)),
                                      static_cast<BYTE>(std::clamp(color.G, 0, 255)),
                                      static_cast<BYTE>(std::clamp(color.B, 0, 255))));
      return;
    }
    if (!EnsureLayer()) return;
    Gdiplus::Graphics& g = *mGraphics;
    Gdiplus::Matrix transform;
    g.GetTransform(&transform);
    g.ResetTransform();
    Gdiplus::Rect box;
    g.GetClipBounds(&box);
    Gdiplus::Region clip;
    g.GetClip(&clip);
    g.SetTransform(&transform);
    box.Intersect(Gdiplus::Rect(0, 0, mWidth, mHeight));
    if (box.IsEmptyArea()) return;

    // Coverage of the shape, in the layer's alpha.
    Gdiplus::Graphics& layer = *mLayerGraphics;
    for (int y = box.Y; y < box.GetBottom(); ++y)
      std::fill_n(&mLayerPixels[static_cast<size_t>(y * mWidth + box.X)], box.Width, 0u);
    layer.ResetTransform();
    layer.SetClip(&clip);
    layer.SetTransform(&transform);
    draw(layer, Gdiplus::Color(255, 255, 255, 255));
    layer.Flush(Gdiplus::FlushIntentionSync);
    // Earlier drawing into the back buffer must have landed before its pixels are read here.
    mGraphics->Flush(Gdiplus::FlushIntentionSync);

    const uint32_t source = Premultiplied(color, weight);
    const bool add = pBlend->mMethod == EBlend::Add;
    for (int y = box.Y; y < box.GetBottom(); ++y)
      for (int x = box.X; x < box.GetRight(); ++x)
      {
        const size_t i = static_cast<size_t>(y * mWidth + x);
        const uint32_t coverage = mLayerPixels[i] >> 24;
        if (coverage == 0) continue;
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c)
        {
          const uint32_t s = (source >> (8 * c)) & 0xFF, d = (mPixels[i] >> (8 * c)) & 0xFF;
          const uint32_t v = add ? std::min<uint32_t>(255, d + (s * coverage + 127) / 255)
                                 : (s * coverage + d * (255 - coverage) + 127) / 255;
          out |= v << (8 * c);
        }
        mPixels[i] = out;
      }
  }

  bool EnsureLayer()
  {
    if (mLayerGraphics) return true;
    mLayerPixels.assign(mPixels.size(), 0);
    mLayer = std::make_unique<Gdiplus::Bitmap>(mWidth, mHeight, 4 * mWidth, PixelFormat32bppPARGB,
                                               reinterpret_cast<BYTE*>(mLayerPixels.data()));
    if (mLayer->GetLastStatus() == Gdiplus::Ok)
      mLayerGraphics.reset(Gdiplus::Graphics::FromImage(mLayer.get()));
    if (mLayerGraphics && mLayerGraphics->GetLastStatus() == Gdiplus::Ok)
    {
      Prepare(*mLayerGraphics);
      return true;
    }
    mLayerGraphics.reset();
    mLayer.reset();
    return false;
  }

  // First in, last out: GDI+ runs while any of the objects below exists.
  GdiPlusSession mSession;
  std::vector<uint32_t> mPixels;
  int mWidth = 0;
  int mHeight = 0;
  std::unique_ptr<Gdiplus::Bitmap> mBitmap;
  std::unique_ptr<Gdiplus::Graphics> mGraphics;
  std::vector<Gdiplus::GraphicsState> mStates;
  Gdiplus::Region mRegion; // the frame's region in window pixels
  float mScale = 1.f;
  std::vector<uint32_t> mGlyphPixels;
  // The coverage layer of the blends GDI+ has no operator for, made at their first use.
  std::vector<uint32_t> mLayerPixels;
  std::unique_ptr<Gdiplus::Bitmap> mLayer;
  std::unique_ptr<Gdiplus::Graphics> mLayerGraphics;
};

// The width and height attributes of the document's <svg> element, in pixels; false when either
// is missing or in another unit.
bool ReadSVGSize(const char* text, size_t size, float& width, float& height)
{
  const std::string doc(text, size);
  const size_t open = doc.find("<svg");
  if (open == std::string::npos) return false;
  const std::string tag = doc.substr(open, doc.find('>', open) - open);
  const auto attribute = [&tag](const char* name, float& value)
  {
    const std::string key = std::string(" ") + name + "=\"";
    const size_t at = tag.find(key);
    if (at == std::string::npos) return false;
    const char* first = tag.data() + at + key.size();
    const char* last = tag.data() + tag.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || !(value > 0.f)) return false;
    const std::string unit(end, std::find(end, last, '"'));
    return unit.empty() || unit == "px";
  };
  return attribute("width", width) && attribute("height", height);
}

} // namespace

std::unique_ptr<DrawingBackEnd> DrawingBackEnd::Create()
{
  return std::make_unique<GdiPlusBackEnd>();
}

// Only the SVG files built into the module can be drawn: their images were rendered beforehand.
std::shared_ptr<const SVGDocument> LoadSVGDocument(const void* data, int dataSize, float, float& width,
                                                   float& height)
{
  const EmbeddedResource* svg = FindEmbeddedResource(data, static_cast<size_t>(dataSize));
  if (!svg) return nullptr;
  const EmbeddedResource* png = FindEmbeddedResource((std::string(svg->name) + ".png").c_str());
  if (!png || !ReadSVGSize(reinterpret_cast<const char*>(svg->data), svg->size, width, height))
    return nullptr;
  int w = 0, h = 0, channels = 0;
  unsigned char* rgba =
      stbi_load_from_memory(png->data, static_cast<int>(png->size), &w, &h, &channels, STBI_rgb_alpha);
  if (!rgba) return nullptr;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (size_t i = 0; i < pixels.size(); ++i)
  {
    const unsigned char* p = rgba + 4 * i;
    pixels[i] = Premultiplied(IColor(p[3], p[0], p[1], p[2]), 1.f);
  }
  stbi_image_free(rgba);
  return std::make_shared<const SVGDocument>(std::move(pixels), w, h);
}

} // namespace igraphics
} // namespace iplug
