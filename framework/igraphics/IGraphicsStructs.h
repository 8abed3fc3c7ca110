#pragma once
// The graphics layer's value types: rectangles, colours, blends, patterns, text styles, mouse
// modifiers, cursors and the vector-control style. Plain values, copied freely; every geometry is in
// the editor's logical units (the drawing is scaled as a whole, see IGraphics).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace iplug
{
namespace igraphics
{

// A rectangle, left/top inclusive and right/bottom exclusive for hit tests.
struct IRECT
{
  float L = 0.f, T = 0.f, R = 0.f, B = 0.f;

  IRECT() = default;
  IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}
  static IRECT MakeXYWH(float x, float y, float w, float h) { return IRECT(x, y, x + w, y + h); }

  float W() const { return R - L; }
  float H() const { return B - T; }
  float MW() const { return 0.5f * (L + R); }
  float MH() const { return 0.5f * (T + B); }
  // No area: nothing is drawn in it and nothing hits it.
  bool Empty() const { return !(R > L && B > T); }
  // All four coordinates zero: the "no rectangle" value several controls use.
  bool AllZero() const { return L == 0.f && T == 0.f && R == 0.f && B == 0.f; }

  bool Contains(float x, float y) const { return !Empty() && x >= L && x < R && y >= T && y < B; }
  bool Contains(const IRECT& r) const { return !r.Empty() && r.L >= L && r.R <= R && r.T >= T && r.B <= B; }
  bool Intersects(const IRECT& r) const
  {
    return !Empty() && !r.Empty() && L < r.R && r.L < R && T < r.B && r.T < B;
  }

  bool operator==(const IRECT& r) const { return L == r.L && T == r.T && R == r.R && B == r.B; }
  bool operator!=(const IRECT& r) const { return !(*this == r); }

  IRECT Union(const IRECT& r) const
  {
    if (Empty()) return r;
    if (r.Empty()) return *this;
    return IRECT(std::min(L, r.L), std::min(T, r.T), std::max(R, r.R), std::max(B, r.B));
  }
  IRECT Intersect(const IRECT& r) const
  {
    if (!Intersects(r)) return IRECT();
    return IRECT(std::max(L, r.L), std::max(T, r.T), std::min(R, r.R), std::min(B, r.B));
  }

  // Grown by `pad` on every side (negative shrinks).
  IRECT GetPadded(float pad) const { return IRECT(L - pad, T - pad, R + pad, B + pad); }
  // Each side grown by its own amount (negative shrinks).
  IRECT GetPadded(float l, float t, float r, float b) const { return IRECT(L - l, T - t, R + r, B + b); }
  IRECT GetHPadded(float pad) const { return IRECT(L - pad, T, R + pad, B); }
  IRECT GetVPadded(float pad) const { return IRECT(L, T - pad, R, B + pad); }
  IRECT GetTranslated(float x, float y) const { return IRECT(L + x, T + y, R + x, B + y); }
  IRECT GetHShifted(float x) const { return GetTranslated(x, 0.f); }
  IRECT GetVShifted(float y) const { return GetTranslated(0.f, y); }
  IRECT GetScaled(float s) const { return IRECT(L * s, T * s, R * s, B * s); }

  // A w by h rectangle centred in this one (w or h 0 keeps this one's size).
  IRECT GetCentredInside(float w, float h = 0.f) const
  {
    if (w <= 0.f) w = W();
    if (h <= 0.f) h = H();
    return IRECT(MW() - 0.5f * w, MH() - 0.5f * h, MW() + 0.5f * w, MH() + 0.5f * h);
  }
  // The given amount taken from one side.
  IRECT GetFromTop(float amount) const { return IRECT(L, T, R, T + amount); }
  IRECT GetFromBottom(float amount) const { return IRECT(L, B - amount, R, B); }
  IRECT GetFromLeft(float amount) const { return IRECT(L, T, L + amount, B); }
  IRECT GetFromRight(float amount) const { return IRECT(R - amount, T, R, B); }
  // What is left when the given amount is cut from one side.
  IRECT GetReducedFromTop(float amount) const { return IRECT(L, T + amount, R, B); }
  IRECT GetReducedFromBottom(float amount) const { return IRECT(L, T, R, B - amount); }
  IRECT GetReducedFromLeft(float amount) const { return IRECT(L + amount, T, R, B); }
  IRECT GetReducedFromRight(float amount) const { return IRECT(L, T, R - amount, B); }
  // A rectangle of width w (height h) about this one's centre line.
  IRECT GetMidHPadded(float halfW) const { return IRECT(MW() - halfW, T, MW() + halfW, B); }
  IRECT GetMidVPadded(float halfH) const { return IRECT(L, MH() - halfH, R, MH() + halfH); }
  // Part i of n equal parts, stacked top to bottom or left to right.
  IRECT SubRectVertical(int n, int i) const
  {
    const float h = H() / static_cast<float>(std::max(1, n));
    return IRECT(L, T + h * static_cast<float>(i), R, T + h * static_cast<float>(i + 1));
  }
  IRECT SubRectHorizontal(int n, int i) const
  {
    const float w = W() / static_cast<float>(std::max(1, n));
    return IRECT(L + w * static_cast<float>(i), T, L + w * static_cast<float>(i + 1), B);
  }
  // The smallest rectangle of whole units that holds this one.
  IRECT GetPixelAligned() const { return IRECT(std::floor(L), std::floor(T), std::ceil(R), std::ceil(B)); }
};

// A colour with alpha, each channel 0..255. Argument order: alpha, red, green, blue.
struct IColor
{
  int A = 255, R = 0, G = 0, B = 0;

  constexpr IColor() = default;
  constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}

  bool operator==(const IColor& c) const { return A == c.A && R == c.R && G == c.G && B == c.B; }
  bool operator!=(const IColor& c) const { return !(*this == c); }

  // The same colour with another alpha: WithOpacity takes 0..1.
  IColor WithAlpha(int a) const { return IColor(std::clamp(a, 0, 255), R, G, B); }
  IColor WithOpacity(float opacity) const
  {
    return WithAlpha(static_cast<int>(std::lround(255.f * std::clamp(opacity, 0.f, 1.f))));
  }
  bool IsTransparent() const { return A <= 0; }
  // Each channel moved towards white (c > 0) or black (c < 0) by |c| of the way.
  IColor WithContrast(float c) const
  {
    auto adjust = [c](int v)
    {
      const float f = c >= 0.f ? v + (255.f - v) * c : v * (1.f + c);
      return std::clamp(static_cast<int>(std::lround(f)), 0, 255);
    };
    return IColor(A, adjust(R), adjust(G), adjust(B));
  }
};

inline constexpr IColor COLOR_TRANSPARENT(0, 0, 0, 0);
inline constexpr IColor COLOR_BLACK(255, 0, 0, 0);
inline constexpr IColor COLOR_WHITE(255, 255, 255, 255);
inline constexpr IColor COLOR_GRAY(255, 128, 128, 128);
inline constexpr IColor COLOR_MID_GRAY(255, 96, 96, 96);
inline constexpr IColor COLOR_LIGHT_GRAY(255, 190, 190, 190);
inline constexpr IColor COLOR_DARK_GRAY(255, 40, 40, 40);
// The text-entry field and text colours a style has unless it says otherwise.
inline constexpr IColor DEFAULT_TEXTENTRY_BGCOLOR = COLOR_WHITE;
inline constexpr IColor DEFAULT_TEXTENTRY_FGCOLOR = COLOR_BLACK;

// How a drawing is combined with what lies below: the operator and an opacity that scales the
// colour's own alpha.
enum class EBlend
{
  Default, // source over
  Clobber, // replaces the destination
  Add      // adds light
};

struct IBlend
{
  EBlend mMethod = EBlend::Default;
  float mWeight = 1.f;

  IBlend() = default;
  explicit IBlend(EBlend method, float weight = 1.f) : mMethod(method), mWeight(std::clamp(weight, 0.f, 1.f))
  {
  }
};

// A fill. Only solid fills exist: the editor draws nothing else.
struct IPattern
{
  IColor mColor;

  IPattern() = default;
  IPattern(const IColor& color) : mColor(color) {}
};

// Mouse buttons and modifier keys at an event: left, right, Shift, Control, Alt.
struct IMouseMod
{
  bool L = false, R = false, S = false, C = false, A = false;

  IMouseMod() = default;
  IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false)
      : L(l), R(r), S(s), C(c), A(a)
  {
  }
};

// Mouse cursors; the numbers are the ones editor code passes around.
enum class ECursor
{
  ARROW = 0,
  IBEAM = 1,
  WAIT = 2,
  CROSS = 3,
  UPARROW = 4,
  SIZENWSE = 5,
  SIZENESW = 6,
  SIZEWE = 7,
  SIZENS = 8,
  SIZEALL = 9,
  INO = 10,
  HAND = 11,
  APPSTARTING = 12,
  HELP = 13
};

enum class EAlign
{
  Near,
  Center,
  Far
};

enum class EVAlign
{
  Top,
  Middle,
  Bottom
};

enum class EDirection
{
  Vertical,
  Horizontal
};

// A text style. mSize is the pixel height from the font's ascender to its descender (at draw scale
// 1); mFont is a font id given to IGraphics::LoadFont; mAngle turns the text about the centre of
// the rectangle it is drawn in, in degrees clockwise.
struct IText
{
  static constexpr int kMaxFontId = 64;

  float mSize = 14.f;
  IColor mFGColor = COLOR_BLACK;
  char mFont[kMaxFontId] = ""; // empty: the first font loaded
  EAlign mAlign = EAlign::Center;
  EVAlign mVAlign = EVAlign::Middle;
  float mAngle = 0.f;
  IColor mTextEntryBGColor = DEFAULT_TEXTENTRY_BGCOLOR;
  IColor mTextEntryFGColor = DEFAULT_TEXTENTRY_FGCOLOR;

  IText() = default;
  IText(float size, const IColor& color, const char* fontId = nullptr, EAlign align = EAlign::Center,
        EVAlign valign = EVAlign::Middle, float angle = 0.f, const IColor& teBG = DEFAULT_TEXTENTRY_BGCOLOR,
        const IColor& teFG = DEFAULT_TEXTENTRY_FGCOLOR)
      : mSize(size), mFGColor(color), mAlign(align), mVAlign(valign), mAngle(angle), mTextEntryBGColor(teBG),
        mTextEntryFGColor(teFG)
  {
    if (fontId) SetFont(fontId);
  }

  void SetFont(const char* fontId)
  {
    std::strncpy(mFont, fontId ? fontId : "", kMaxFontId - 1);
    mFont[kMaxFontId - 1] = '\0';
  }

  IText WithFGColor(const IColor& c) const
  {
    return With([&](IText& t) { t.mFGColor = c; });
  }
  IText WithSize(float s) const
  {
    return With([&](IText& t) { t.mSize = s; });
  }
  IText WithFont(const char* f) const
  {
    return With([&](IText& t) { t.SetFont(f); });
  }
  IText WithAlign(EAlign a) const
  {
    return With([&](IText& t) { t.mAlign = a; });
  }
  IText WithVAlign(EVAlign a) const
  {
    return With([&](IText& t) { t.mVAlign = a; });
  }
  IText WithAngle(float a) const
  {
    return With([&](IText& t) { t.mAngle = a; });
  }
  IText WithTEColors(const IColor& bg, const IColor& fg) const
  {
    return With(
        [&](IText& t)
        {
          t.mTextEntryBGColor = bg;
          t.mTextEntryFGColor = fg;
        });
  }

private:
  template <typename F>
  IText With(F change) const
  {
    IText copy = *this;
    change(copy);
    return copy;
  }
};

// The colour roles of a vector control: background, foreground (the widget), pressed, frame,
// highlight (hover), shadow and three extras (kX1 is the value track of knobs and sliders).
enum EVColor
{
  kBG,
  kFG,
  kPR,
  kFR,
  kHL,
  kSH,
  kX1,
  kX2,
  kX3,
  kNumVColors
};

struct IVColorSpec
{
  std::array<IColor, kNumVColors> mColors{
      COLOR_TRANSPARENT,          // kBG
      IColor(255, 70, 70, 70),    // kFG
      IColor(255, 110, 110, 110), // kPR
      IColor(255, 30, 30, 30),    // kFR
      IColor(40, 255, 255, 255),  // kHL
      IColor(60, 0, 0, 0),        // kSH
      IColor(255, 0, 160, 230),   // kX1
      IColor(255, 0, 200, 120),   // kX2
      IColor(255, 230, 160, 0)    // kX3
  };

  const IColor& GetColor(EVColor c) const { return mColors[static_cast<size_t>(c)]; }
  void SetColor(EVColor c, const IColor& color) { mColors[static_cast<size_t>(c)] = color; }
};

// How a vector control looks: which parts are drawn, its colours, its label and value text styles,
// and widgetFrac, the share of the control's area that the widget itself takes (centred).
struct IVStyle
{
  bool showLabel = true;
  bool showValue = true;
  IVColorSpec colorSpec;
  IText labelText = IText(12.f, COLOR_BLACK, "", EAlign::Center, EVAlign::Top);
  IText valueText = IText(12.f, COLOR_BLACK, "", EAlign::Center, EVAlign::Bottom);
  bool hideCursor = true;
  bool drawFrame = true;
  bool drawShadows = true;
  float roundness = 0.f;
  float frameThickness = 1.f;
  float shadowOffset = 3.f;
  float widgetFrac = 1.f;

  IVStyle WithShowLabel(bool v = true) const
  {
    return With([&](IVStyle& s) { s.showLabel = v; });
  }
  IVStyle WithShowValue(bool v = true) const
  {
    return With([&](IVStyle& s) { s.showValue = v; });
  }
  IVStyle WithColor(EVColor c, const IColor& color) const
  {
    return With([&](IVStyle& s) { s.colorSpec.SetColor(c, color); });
  }
  IVStyle WithLabelText(const IText& t) const
  {
    return With([&](IVStyle& s) { s.labelText = t; });
  }
  IVStyle WithValueText(const IText& t) const
  {
    return With([&](IVStyle& s) { s.valueText = t; });
  }
  IVStyle WithHideCursor(bool v = true) const
  {
    return With([&](IVStyle& s) { s.hideCursor = v; });
  }
  IVStyle WithDrawFrame(bool v = true) const
  {
    return With([&](IVStyle& s) { s.drawFrame = v; });
  }
  IVStyle WithDrawShadows(bool v = true) const
  {
    return With([&](IVStyle& s) { s.drawShadows = v; });
  }
  IVStyle WithRoundness(float v) const
  {
    return With([&](IVStyle& s) { s.roundness = v; });
  }
  IVStyle WithFrameThickness(float v) const
  {
    return With([&](IVStyle& s) { s.frameThickness = v; });
  }
  IVStyle WithShadowOffset(float v) const
  {
    return With([&](IVStyle& s) { s.shadowOffset = v; });
  }
  IVStyle WithWidgetFrac(float v) const
  {
    return With([&](IVStyle& s) { s.widgetFrac = v; });
  }

private:
  template <typename F>
  IVStyle With(F change) const
  {
    IVStyle copy = *this;
    change(copy);
    return copy;
  }
};

inline const IVStyle DEFAULT_STYLE = IVStyle();
// How far a drag must go to sweep a control's whole range, in multiples of the control's size.
inline constexpr double DEFAULT_GEARING = 4.0;

} // namespace igraphics
} // namespace iplug
