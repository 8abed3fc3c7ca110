#pragma once
// A TrueType font read with stb_truetype: metrics for layout and glyphs rasterised by stb_truetype
// into 8-bit coverage masks, cached per size and quarter-pixel offset; each drawing back end
// composites the masks itself, so text looks the same on every platform. User-interface thread.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace iplug
{
namespace igraphics
{

class TrueTypeFont
{
public:
  // A rasterised glyph: width by height coverage bytes (0 none, 255 full), rows `stride` bytes apart
  // (a multiple of 4), whose top-left lies (x0, y0) pixels from the pen on the baseline. Empty for a
  // glyph with no ink (a space).
  struct Glyph
  {
    std::vector<unsigned char> mask;
    int width = 0;
    int height = 0;
    int stride = 0;
    int x0 = 0;
    int y0 = 0;

    bool HasInk() const { return !mask.empty(); }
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
