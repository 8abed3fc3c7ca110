// Text: the size means the ascender-to-descender height, alignment, tolerance of broken UTF-8, and
// number texts that ignore the process locale.

#include <clocale>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "framework/iplug/TextUtils.h"

namespace km_test
{
namespace
{

using namespace iplug;

struct TextTest : ::testing::Test
{
  TestDelegate dlg;
  void SetUp() override
  {
    dlg.layout = [](IGraphics& g)
    {
      // ASSERT inside the lambda only returns from the lambda, but it still marks the test as
      // failed.
      ASSERT_TRUE(g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
      ASSERT_TRUE(g.LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf"));
    };
  }
};

TEST_F(TextTest, SizeIsTheAscenderToDescenderHeight)
{
  HeadlessEditor ed(dlg);
  for (const char* font : {"Roboto-Regular", "RobotoCondensed-Bold"})
    for (float size : {10.f, 12.5f, 25.f})
    {
      IRECT bounds(0, 0, 200, 100);
      const float width = ed.UI().MeasureText(IText(size, COLOR_WHITE, font), "Kestrovan", bounds);
      // MeasureText rewrites bounds to the text's rectangle, whose height equals the font size
      // exactly.
      EXPECT_NEAR(bounds.H(), size, 1e-3f) << font << " " << size;
      EXPECT_GT(width, 0.f);
      // Advances scale with the size.
      EXPECT_NEAR(ed.UI().MeasureText(IText(2.f * size, COLOR_WHITE, font), "Kestrovan"), 2.f * width, 1e-3f);
    }
  // The condensed face is narrower.
  EXPECT_LT(ed.UI().MeasureText(IText(12.f, COLOR_WHITE, "RobotoCondensed-Bold"), "MIXER"),
            ed.UI().MeasureText(IText(12.f, COLOR_WHITE, "Roboto-Regular"), "MIXER"));
}

TEST_F(TextTest, AlignmentPlacesTheTextInsideTheRectangle)
{
  HeadlessEditor ed(dlg);
  const IRECT r(20, 10, 180, 50);
  struct Case
  {
    EAlign align;
    EVAlign valign;
  };
  for (const Case c : {Case{EAlign::Near, EVAlign::Top}, Case{EAlign::Center, EVAlign::Middle},
                       Case{EAlign::Far, EVAlign::Bottom}})
  {
    IRECT box = r;
    const float w =
        ed.UI().MeasureText(IText(14.f, COLOR_WHITE, "Roboto-Regular", c.align, c.valign), "Level", box);
    // box starts as r and comes back as the aligned text rectangle, its width equal to the
    // returned advance.
    EXPECT_NEAR(box.W(), w, 1e-4f);
    switch (c.align)
    {
    case EAlign::Near:
      EXPECT_FLOAT_EQ(box.L, r.L);
      break;
    case EAlign::Center:
      EXPECT_NEAR(box.MW(), r.MW(), 1e-4f);
      break;
    case EAlign::Far:
      EXPECT_FLOAT_EQ(box.R, r.R);
      break;
    }
    switch (c.valign)
    {
    case EVAlign::Top:
      EXPECT_NEAR(box.T, r.T, 1e-4f);
      break;
    case EVAlign::Middle:
      EXPECT_NEAR(box.MH(), r.MH(), 1e-4f);
      break;
    case EVAlign::Bottom:
      EXPECT_NEAR(box.B, r.B, 1e-4f);
      break;
    }
  }
}

TEST_F(TextTest, UnknownFontIdsFallBackToTheFirstFont)
{
  HeadlessEditor ed(dlg);
  // Roboto-Regular is the first font the fixture loads, so an unknown font id measures like it.
  EXPECT_FLOAT_EQ(ed.UI().MeasureText(IText(12.f, COLOR_WHITE, "NoSuchFont"), "abc"),
                  ed.UI().MeasureText(IText(12.f, COLOR_WHITE, "Roboto-Regular"), "abc"));
  EXPECT_FALSE(ed.UI().LoadFont("x", "NoSuchFile.ttf"));
  const char junk[] = "definitely not a font file";
  EXPECT_FALSE(ed.UI().LoadFont("x", junk, sizeof(junk)));
}

TEST_F(TextTest, BrokenUtf8IsSkippedByteByByte)
{
  HeadlessEditor ed(dlg);
  const IText style(12.f, COLOR_WHITE, "Roboto-Regular");
  const float ab = ed.UI().MeasureText(style, "AB");
  // A name cut inside "€" (E2 82 AC), stray continuation bytes, an overlong "/" and a lone byte FF.
  for (const char* broken : {"AB\xE2\x82",
                             "A\x80\x80"
                             "B",
                             "A\xC0\xAF"
                             "B",
                             "\xFF"
                             "AB"})
    EXPECT_FLOAT_EQ(ed.UI().MeasureText(style, broken), ab) << broken;
  // The complete "€" does add width, so the cases above are measured and not simply ignored.
  EXPECT_GT(ed.UI().MeasureText(style, "AB\xE2\x82\xAC"), ab);
  // Drawing them must not fail either.
  dlg.CloseWindow();
  // The window is closed before a second editor is built on the same delegate. This part passes if
  // the frame draws without crashing.
  dlg.layout = [](IGraphics& g)
  {
    g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    g.AttachControl(new ITextControl(IRECT(0, 0, 200, 100),
                                     "\xE2\x82"
                                     "cut\xF0\x9F",
                                     IText(14.f, COLOR_WHITE)));
  };
  HeadlessEditor again(dlg);
  again.Frame();
}

TEST_F(TextTest, FitTextCutsWholeCharactersBeforeTheEllipsis)
{
  HeadlessEditor ed(dlg);
  const IGraphics& g = ed.UI();
  const IText style(11.f, COLOR_WHITE, "Roboto-Regular");
  const std::string ellipsis = kEllipsis;
  for (const std::string& name :
       {std::string("Presenter microphone left"),
        std::string("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                    "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"), // é x 15
        std::string("Mic \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82"
                    "\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC")}) // € x 10
  {
    SCOPED_TRACE(name);
    ASSERT_GT(g.MeasureText(style, name.c_str()), 63.f);
    // 63 is narrower than every name; the result must end in the ellipsis, still fit, and keep a
    // prefix of the original text.
    const std::string fitted = g.FitText(style, name, 63.f);
    ASSERT_GT(fitted.size(), ellipsis.size());
    ASSERT_EQ(fitted.substr(fitted.size() - ellipsis.size()), ellipsis);
    EXPECT_LE(g.MeasureText(style, fitted.c_str()), 63.f);
    // What is kept is a prefix of whole characters, and the longest that fits.
    const std::string kept = fitted.substr(0, fitted.size() - ellipsis.size());
    EXPECT_EQ(name.compare(0, kept.size(), kept), 0);
    // Since PrevUtf8Boundary(text, 4) is 1 and NextUtf8Boundary(text, 1) is 4, going back one
    // character and forward again returns to kept.size() only if it falls on a character boundary.
    EXPECT_EQ(NextUtf8Boundary(name, PrevUtf8Boundary(name, kept.size())), kept.size());
    // Keeping one more character plus the ellipsis must overflow, which shows the kept prefix is
    // the longest that fits.
    const std::string longer = name.substr(0, NextUtf8Boundary(name, kept.size())) + ellipsis;
    EXPECT_GT(g.MeasureText(style, longer.c_str()), 63.f);
  }

  EXPECT_EQ(g.FitText(style, "Mic 1", 63.f), "Mic 1");
  EXPECT_EQ(g.FitText(style, "", 63.f), "");
  // Not even "…" fits: nothing.
  EXPECT_EQ(g.FitText(style, "Presenter", 2.f), "");
}

TEST_F(TextTest, TextControlsShortenWhatDoesNotFit)
{
  dlg.layout = [](IGraphics& g)
  {
    g.LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf");
    g.AttachControl(new ITextControl(IRECT(28, 43, 120, 73), "KESTROVAN-MIXER",
                                     IText(25.f, COLOR_WHITE, "RobotoCondensed-Bold", EAlign::Near)));
  };
  HeadlessEditor ed(dlg);
  std::vector<IDrawCall> calls;
  ed.UI().SetDrawRecorder(&calls);
  ed.Frame();
  ed.UI().SetDrawRecorder(nullptr);
  ASSERT_EQ(calls.back().op, "DrawText");
  // The control's rectangle is 120 − 28 = 92 wide, so its drawn text is what FitText gives for 92.
  // This layout replaces the fixture's, so control 0 is the text control.
  EXPECT_EQ(calls.back().text, ed.UI().FitText(ed.UI().GetControl(0)->GetText(), "KESTROVAN-MIXER", 92.f));
  EXPECT_TRUE(calls.back().text.ends_with(kEllipsis));
}

TEST(TextUtils, DecodesAndStepsThroughUtf8)
{
  // é, € and U+1F3B5 take two, three and four bytes.
  EXPECT_EQ(DecodeUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5"),
            (std::vector<char32_t>{'a', 0xE9, 0x20AC, 0x1F3B5}));
  // ED A0 80 would decode to U+D800, a surrogate that UTF-8 forbids, so only 'x' remains.
  EXPECT_EQ(DecodeUtf8("\xED\xA0\x80x"), (std::vector<char32_t>{'x'})); // a surrogate
  const std::string text = "a\xE2\x82\xAC"
                           "b";
  // "€" occupies bytes 1 to 3, so the boundary after byte 1 is 4.
  EXPECT_EQ(NextUtf8Boundary(text, 1), 4u);
  EXPECT_EQ(PrevUtf8Boundary(text, 4), 1u);
  EXPECT_EQ(CountUtf8Chars(text), 3);
  std::string out;
  AppendUtf8(out, 0x2212);
  // U+2212 is the minus sign, which the parser below accepts as a sign.
  EXPECT_EQ(out, "\xE2\x88\x92");
}

// A locale whose decimal separator is a comma, when the machine has one.
bool SetCommaLocale()
{
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name)) return true;
  return false;
}

TEST(TextUtils, NumbersIgnoreTheProcessLocale)
{
  // Without such a locale on the machine this still checks the texts in the C locale.
  SetCommaLocale();
  EXPECT_EQ(FormatFixed(-12.345, 1), "-12.3");
  // −0.04 rounds to zero and is written without a minus sign.
  EXPECT_EQ(FormatFixed(-0.04, 1), "0.0");
  EXPECT_EQ(FormatFixed(3.0, 0), "3");
  // The C locale is restored so later tests run in the default numeric locale.
  std::setlocale(LC_NUMERIC, "C");
}

// The one reading of a parameter's number texts, before any range: a comma or a point, blanks after
// the sign, no exponent, and digits beyond a double's range as an infinity, whatever the locale.
TEST(TextUtils, UserNumbersAreReadAsPeopleWriteThem)
{
  SetCommaLocale();
  const std::string manyNines(400, '9');
  const std::string tinyFraction = "0." + std::string(400, '0') + "1";
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case
  {
    std::string text;
    std::optional<double> expected;
  };
  // Text after the number, such as " dB" or "e3", is ignored, so "1e3" reads as 1. Spaces are
  // allowed between the sign and the digits, and either separator stands before a missing or
  // present fraction. 400 nines overflow to infinity, and the tiny fraction underflows to 0. A
  // double sign, "inf", a lone point and empty text give no number.
  const Case cases[] = {
      {" \t-12,5 dB", -12.5},
      {"\xE2\x88\x92 7", -7.0},
      {"+ 3.25", 3.25},
      {"1e3", 1.0},
      {"5.", 5.0},
      {",5", 0.5},
      {manyNines, infinity},
      {"-" + manyNines, -infinity},
      {tinyFraction, 0.0},
      {"+-5", std::nullopt},
      {"inf", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseUserNumber(c.text.c_str()), c.expected);
  }
  EXPECT_EQ(ParseUserNumber(nullptr), std::nullopt);
  std::setlocale(LC_NUMERIC, "C");
}

} // namespace
} // namespace km_test
