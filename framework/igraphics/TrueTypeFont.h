#pragma once
// A TrueType font read with stb_truetype: metrics for layout and glyphs rasterised by stb_truetype
// into alpha masks for Cairo, cached per size and quarter-pixel offset. User-interface thread.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace iplug
{
namespace igraphics
{

class TrueTypeFont
{
public:
  // A rasterised glyph: an A8 mask whose top-left lies (x0, y0) pixels from the pen on the baseline.
  struct Glyph
  {
    cairo_surface_t* mask = nullptr; // null for a glyph with no ink (a space)
    int x0 = 0;
    int y0 = 0;
  };

  // Copies the data; null when it is not a usable font.
  static std::unique_ptr<TrueTypeFont> Load(const void* data, int dataSize);
  ~TrueTypeFont();
  TrueTypeFont(const TrueTypeFont&) = delete;
  TrueTypeFont& operator=(const TrueTypeFont&) = delete;

  // The factor from font units to pixels for a text whose ascender-to-descender height is
  // pixelHeight.
  float ScaleForHeight(float pixelHeight) const;
  // Ascender (positive, up) and descender (negative, down) in font units.
  int Ascent() const { return mAscent; }
  int Descent() const { return mDescent; }
  int GlyphIndex(char32_t codepoint) const;
  // Advance of a glyph plus the kerning towards the next (0 for none), in font units.
  int Advance(int glyph, int nextGlyph) const;
  // The glyph rasterised for pixelHeight with a horizontal offset of quarter/4 pixel.
  const Glyph& GetGlyph(int glyph, float pixelHeight, int quarter);

private:
  TrueTypeFont() = default;

  struct Impl;
  std::unique_ptr<Impl> mImpl;
  std::vector<unsigned char> mData;
  int mAscent = 0;
  int mDescent = 0;
  std::unordered_map<uint64_t, Glyph> mCache;
};

} // namespace igraphics
} // namespace iplug
