// Typed values: "off", the signed dB texts, and a typed value reaching the host as one edit and
// every control of its parameter.

#include "editor/controls/TypedValues.h"

#include <optional>

#include "ControlsFixture.h"
#include "editor/controls/DotSliderControl.h"
#include "editor/controls/ValueTextControl.h"

namespace controls_test
{
namespace
{
using namespace kestrovanmixer::editor;

// Any letter case with blanks around the word counts as "off". A near miss, an empty string, a
// zero in place of the o, a number and a null pointer are refused, and the null is printed as
// "(null)" rather than streamed.
TEST(TypedValues, IsOffTextTakesOffInAnyCaseWithBlanks)
{
  for (const char* text : {"off", "OFF", " Off\t", "oFf "})
    EXPECT_TRUE(IsOffText(text)) << text;
  for (const char* text : std::initializer_list<const char*>{"of", "offf", "o ff", "", "0ff", "-80", nullptr})
    EXPECT_FALSE(IsOffText(text)) << (text ? text : "(null)");
}

TEST(TypedValues, FormatSignedDbSignsWithTheMinusSign)
{
  EXPECT_EQ(FormatSignedDb(0.04, true), "0.0 dB");
  EXPECT_EQ(FormatSignedDb(-0.04, true), "0.0 dB");
  EXPECT_EQ(FormatSignedDb(-0.05, true), "\xE2\x88\x92"
                                         "0.1 dB");
  EXPECT_EQ(FormatSignedDb(12.0, true), "+12.0 dB");
  EXPECT_EQ(FormatSignedDb(-2.0, false), "\xE2\x88\x92"
                                         "2.0");
  EXPECT_EQ(FormatSignedDb(0.0, false), "0.0");
}

// A slider of Target with its read-out under it, as the layout places them.
struct TargetColumn : EditorTest
{
  TargetColumn()
  {
    Open(
        [this](IGraphics& g)
        {
          // The slider reaches down to y 318, so the read-out attached after it overlaps it at the
          // test's click point (274, 317).
          slider = new DotSliderControl(IRECT(265, 132, 283, 318), kTarget, SliderColumnTint(kAccent));
          g.AttachControl(slider);
          const IText normal(12.5f, IColor(133, 250, 250, 250), "Roboto-Regular");
          const IText hover(12.5f, IColor(255, 250, 250, 250), "Roboto-Regular", EAlign::Center,
                            EVAlign::Middle, 0.f, IColor(255, 30, 30, 30), IColor(255, 250, 250, 250));
          text = new ValueTextControl(IRECT(242, 308, 306, 326), kTarget, normal, hover,
                                      [](double v) { return FormatSignedDb(v, true); });
          g.AttachControl(text);
        });
  }

  DotSliderControl* slider = nullptr;
  ValueTextControl* text = nullptr;
};

TEST_F(TargetColumn, TypedValueIsOneEditAndMovesEveryControlOfTheParameter)
{
  // The click opens the entry on the read-out, over its own rectangle, prefilled with the text it
  // shows.
  ed->Click(274, 317);
  ASSERT_STREQ(ed->UI().GetTextEntryText(), "\xE2\x88\x92"
                                            "20.0 dB");
  EXPECT_EQ(ed->UI().GetTextEntryRect(), IRECT(242, 308, 306, 326));
  dlg.events.clear();
  // A comma decimal and a trailing unit are accepted. The entry reaches the host as one begin,
  // send and end, and both controls of the parameter take the new normalized value.
  ed->EnterText("-30,5 dB");
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"begin 6", "send 6 -30.50", "end 6"}));
  EXPECT_DOUBLE_EQ(dlg.Value(kTarget), -30.5);
  const double n = dlg.GetParam(kTarget)->GetNormalized();
  EXPECT_DOUBLE_EQ(slider->GetValue(), n);
  EXPECT_DOUBLE_EQ(text->GetValue(), n);
  EXPECT_TRUE(dlg.EditsSound());

  // Out of range: clamped before it is sent.
  ed->Click(274, 317);
  // A value below the range is clamped to -60 dB.
  ed->EnterText("-99");
  EXPECT_DOUBLE_EQ(dlg.Value(kTarget), -60.0);

  // No digits: nothing reaches the host.
  ed->Click(274, 317);
  dlg.events.clear();
  ed->EnterText("loud");
  EXPECT_EQ(dlg.Count("send", kTarget), 0);
  EXPECT_DOUBLE_EQ(dlg.Value(kTarget), -60.0);
}

TEST_F(TargetColumn, ValueTextTakesTheLeftButtonOnly)
{
  // A right-button press opens no entry; only the plain left click after it does.
  ed->Click(274, 317, IMouseMod(false, true));
  EXPECT_EQ(ed->UI().GetControlInTextEntry(), nullptr);
  ed->Click(274, 317);
  EXPECT_EQ(ed->UI().GetControlInTextEntry(), text);
}

TEST_F(TargetColumn, ValueTextShowsTheHoverColourUnderThePointer)
{
  // With the pointer away, the read-out is drawn once in the dim colour (alpha 133). With the
  // pointer over it, it is drawn once in the full colour, showing the same text.
  auto rec = RecordFrame(*ed);
  EXPECT_EQ(rec->Find("DrawText", IColor(133, 250, 250, 250)).size(), 1u);
  rec.reset();
  ed->MouseMove(274, 317);
  rec = RecordFrame(*ed);
  const auto hovered = rec->Find("DrawText", IColor(255, 250, 250, 250));
  ASSERT_EQ(hovered.size(), 1u);
  EXPECT_EQ(hovered[0].text, "\xE2\x88\x92"
                             "20.0 dB");
}

} // namespace
} // namespace controls_test
