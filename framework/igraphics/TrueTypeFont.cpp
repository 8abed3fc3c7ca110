/*
 * Wraps stb_truetype for one font held in a private copy of its bytes. Load checks the data and
 * reads the vertical metrics, the metric queries read straight from the stb font info, and
 * GetGlyph rasterises masks on demand into a map keyed by glyph, size and quarter-pixel offset.
 * The font info points into mData, so that buffer must stay unchanged for the object's life.
 */
#include "framework/igraphics/TrueTypeFont.h"

#include <cmath>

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
  // Fewer than 12 bytes cannot hold a TrueType table directory header, so such input is refused
  // before stb_truetype reads it.
  if (!data || dataSize < 12) return nullptr;
  std::unique_ptr<TrueTypeFont> font(new TrueTypeFont());
  const auto* bytes = static_cast<const unsigned char*>(data);
  font->mData.assign(bytes, bytes + dataSize);
  font->mImpl = std::make_unique<Impl>();
  // Takes the first font, so a collection loads its font 0; a negative offset means the bytes are
  // not a recognised font.
  const int offset = stbtt_GetFontOffsetForIndex(font->mData.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&font->mImpl->info, font->mData.data(), offset)) return nullptr;
  int lineGap = 0;
  stbtt_GetFontVMetrics(&font->mImpl->info, &font->mAscent, &font->mDescent, &lineGap);
  // ScaleForHeight divides by this ascender-to-descender span, so a zero or negative span is
  // refused here.
  if (font->mAscent - font->mDescent <= 0) return nullptr;
  return font;
}

TrueTypeFont::~TrueTypeFont() = default;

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
  // A next glyph of 0 (none) adds no kerning.
  if (nextGlyph > 0) advance += stbtt_GetGlyphKernAdvance(&mImpl->info, glyph, nextGlyph);
  return advance;
}

const TrueTypeFont::Glyph& TrueTypeFont::GetGlyph(int glyph, float pixelHeight, int quarter)
{
  // Key: glyph, height in 1/16 pixel, quarter-pixel offset.
  const auto height16 = static_cast<uint64_t>(std::lround(std::max(0.f, pixelHeight) * 16.f)) & 0xFFFFFF;
  // Example: glyph 36 at 13.5 pixels with quarter 2 gives height16 216 and key (36 << 32) | (216
  // << 8) | 2. Negative heights key as 0.
  const uint64_t key =
      (static_cast<uint64_t>(glyph) << 32) | (height16 << 8) | static_cast<uint64_t>(quarter & 3);
  // References into an unordered_map survive later insertions, so a returned glyph stays valid
  // until the cache is next cleared.
  if (auto it = mCache.find(key); it != mCache.end()) return it->second;
  if (mCache.size() >= kMaxCachedGlyphs) mCache.clear();

  Glyph result;
  const float scale = ScaleForHeight(pixelHeight);
  const float shift = 0.25f * static_cast<float>(quarter & 3);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBoxSubpixel(&mImpl->info, glyph, scale, scale, shift, 0.f, &x0, &y0, &x1, &y1);
  const int w = x1 - x0, h = y1 - y0;
  // A glyph without ink keeps the empty default, which HasInk reports as false, and is cached like
  // any other.
  if (w > 0 && h > 0 && !stbtt_IsGlyphEmpty(&mImpl->info, glyph))
  {
    // Rows padded to 4 bytes: the stride an 8-bit image surface of Cairo wants.
    result.stride = (w + 3) & ~3;
    // Zero-filled, so padding bytes past the width read as no coverage; for example w 10 gives
    // stride 12.
    result.mask.assign(static_cast<size_t>(result.stride) * static_cast<size_t>(h), 0);
    stbtt_MakeGlyphBitmapSubpixel(&mImpl->info, result.mask.data(), w, h, result.stride, scale, scale, shift,
                                  0.f, glyph);
    result.width = w;
    result.height = h;
    result.x0 = x0;
    result.y0 = y0;
  }
  return mCache.emplace(key, result).first->second;
}

} // namespace igraphics
} // namespace iplug
