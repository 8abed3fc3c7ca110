#include "framework/igraphics/TrueTypeFont.h"

#include <cmath>
#include <cstring>

#include <cairo.h>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace iplug
{
namespace igraphics
{

namespace
{
// Enough for every text of an editor at a few scales; beyond it the cache starts again.
constexpr size_t kMaxCachedGlyphs = 4096;
} // namespace

struct TrueTypeFont::Impl
{
  stbtt_fontinfo info{};
};

std::unique_ptr<TrueTypeFont> TrueTypeFont::Load(const void* data, int dataSize)
{
  if (!data || dataSize < 12) return nullptr;
  std::unique_ptr<TrueTypeFont> font(new TrueTypeFont());
  const auto* bytes = static_cast<const unsigned char*>(data);
  font->mData.assign(bytes, bytes + dataSize);
  font->mImpl = std::make_unique<Impl>();
  const int offset = stbtt_GetFontOffsetForIndex(font->mData.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&font->mImpl->info, font->mData.data(), offset)) return nullptr;
  int lineGap = 0;
  stbtt_GetFontVMetrics(&font->mImpl->info, &font->mAscent, &font->mDescent, &lineGap);
  if (font->mAscent - font->mDescent <= 0) return nullptr;
  return font;
}

TrueTypeFont::~TrueTypeFont()
{
  for (auto& entry : mCache)
    if (entry.second.mask) cairo_surface_destroy(entry.second.mask);
}

float TrueTypeFont::ScaleForHeight(float pixelHeight) const
{
  return stbtt_ScaleForPixelHeight(&mImpl->info, pixelHeight);
}

int TrueTypeFont::GlyphIndex(char32_t codepoint) const
{
  return stbtt_FindGlyphIndex(&mImpl->info, static_cast<int>(codepoint));
}

int TrueTypeFont::Advance(int glyph, int nextGlyph) const
{
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&mImpl->info, glyph, &advance, &bearing);
  if (nextGlyph > 0) advance += stbtt_GetGlyphKernAdvance(&mImpl->info, glyph, nextGlyph);
  return advance;
}

const TrueTypeFont::Glyph& TrueTypeFont::GetGlyph(int glyph, float pixelHeight, int quarter)
{
  // Key: glyph, height in 1/16 pixel, quarter-pixel offset.
  const auto height16 = static_cast<uint64_t>(std::lround(std::max(0.f, pixelHeight) * 16.f)) & 0xFFFFFF;
  const uint64_t key =
      (static_cast<uint64_t>(glyph) << 32) | (height16 << 8) | static_cast<uint64_t>(quarter & 3);
  if (auto it = mCache.find(key); it != mCache.end()) return it->second;
  if (mCache.size() >= kMaxCachedGlyphs)
  {
    for (auto& entry : mCache)
      if (entry.second.mask) cairo_surface_destroy(entry.second.mask);
    mCache.clear();
  }

  Glyph result;
  const float scale = ScaleForHeight(pixelHeight);
  const float shift = 0.25f * static_cast<float>(quarter & 3);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBoxSubpixel(&mImpl->info, glyph, scale, scale, shift, 0.f, &x0, &y0, &x1, &y1);
  const int w = x1 - x0, h = y1 - y0;
  if (w > 0 && h > 0 && !stbtt_IsGlyphEmpty(&mImpl->info, glyph))
  {
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS)
    {
      cairo_surface_flush(mask);
      unsigned char* pixels = cairo_image_surface_get_data(mask);
      const int stride = cairo_image_surface_get_stride(mask);
      std::memset(pixels, 0, static_cast<size_t>(stride) * static_cast<size_t>(h));
      stbtt_MakeGlyphBitmapSubpixel(&mImpl->info, pixels, w, h, stride, scale, scale, shift, 0.f, glyph);
      cairo_surface_mark_dirty(mask);
      result.mask = mask;
      result.x0 = x0;
      result.y0 = y0;
    }
    else
    {
      cairo_surface_destroy(mask);
    }
  }
  return mCache.emplace(key, result).first->second;
}

} // namespace igraphics
} // namespace iplug
