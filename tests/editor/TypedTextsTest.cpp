// Parameter texts typed into the editor's controls against the same texts given by the host.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "editor/controls/TypedValues.h"
#include "framework/igraphics/HeadlessEditor.h"
#include "tests/editor/MixerEditorFixture.h"
#include "tools/host/Utf16.h"

using namespace kestrovanmixer::editor;
using namespace kestrovanmixer::plugin;

namespace
{

// An instance with its editor, reached both ways: a text typed into a control of the parameter, and
// the same text given by the host (getParamValueByString, then setParamNormalized). Each gives the
// parameter's value after the text, or none when the text was refused.
class TypedAndHostTexts : public testing::Test
{
protected:
  std::optional<double> Typed(int paramIdx, const std::string& text)
  {
    iplug::igraphics::IControl* control = nullptr;
    editor.UI().ForControlWithParam(paramIdx, [&](iplug::igraphics::IControl& c) { control = &c; });
    if (!kestrovanmixer::editor::SetParamFromText(*control, paramIdx, text.c_str())) return std::nullopt;
    return plug->GetParam(paramIdx)->Value();
  }

  std::optional<double> FromHost(int paramIdx, const std::string& text)
  {
    Steinberg::Vst::ParamValue normalized = -1.0;
    if (plug->getParamValueByString(paramIdx, kmhost::ToUtf16(text).data(), normalized) !=
        Steinberg::kResultOk)
      return std::nullopt;
    EXPECT_EQ(plug->setParamNormalized(paramIdx, normalized), Steinberg::kResultOk);
    return plug->GetParam(paramIdx)->Value();
  }

  PlugPtr plug = MakePlugWithEditor();
  iplug::igraphics::HeadlessEditor editor{*plug};
};

// Both paths take the same texts, refuse the same texts, and end on the same value: a decimal comma
// is a separator, blanks may follow the sign, no exponent is read, trailing text is ignored, and the
// number is clamped to the range and stepped.
TEST_F(TypedAndHostTexts, TheSameTextsAreTakenAsTheSameValue)
{
  struct Case
  {
    int paramIdx;
    const char* text;
    std::optional<double> expected;
  };
  const std::string hundredNines(100, '9');
  const Case cases[] = {
      {kParamRange, "0,3", 0.3},
      {kParamRange, "6,15", 6.2},
      {kParamRange, "6.15", 6.2},
      {kParamRange, "0.15", 0.2},
      {kParamRide, "2.35", 2.4},
      {kParamWeight, "-6.15", -6.1},
      {kParamTarget, "-33.35", -33.3},
      {kParamVoiceFloor, "-50.25", -50.0},
      // A hair from a half step: both paths step the number as read, before it is normalised.
      {kParamOutput, "4.1499999999", 4.2},
      {kParamOutput, "-4.1499999999", -4.1},
      {kParamRange, " 3.9499999999", 3.9},
      {kParamRange, "15,4499999999 ", 15.4},
      {kParamWeight, "-5.5500000001", -5.5},
      {kParamWeight, " -4,0500000001", -4.0},
      {kParamWeight, "0.0499999999", 0.1},
      {kParamRide, "7.9499999999 ", 8.0},
      {kParamTarget, "-32.8500000001 ", -32.9},
      {kParamVoiceFloor, "-38.7499999999", -38.5},
      {kParamOutput, "4.14999999", 4.1},
      {kParamOutput, " -4,15000001", -4.2},
      {kParamRange, "3.9500000001 ", 4.0},
      {kParamRange, "12 dB", 12.0},
      {kParamRange, "1,2,3", 1.2},
      {kParamRange, "0x1A", 0.0},
      {kParamRange, "5,", 5.0},
      {kParamWeight, "7e3", 7.0},
      {kParamWeight, "\t5", 5.0},
      {kParamWeight, "- 8", -8.0},
      {kParamWeight, "\xE2\x88\x92 3,5", -3.5},
      {kParamRide, "  +  4,25", 4.3},
      {kParamTarget, " -12,5 dB", -12.5},
      {kParamTarget, "+3", -6.0},
      {kParamTarget, ".5", -6.0},
      {kParamTarget, "-.5x", -6.0},
      {kParamTarget, "1e3", -6.0},
      {kParamTarget, "-100", -60.0},
      {kParamVoiceFloor, "-50,25", -50.0},
      {kParamOutput, "+30", 24.0},
      {kParamOutput, "0.0 dB", 0.0},
      {kParamInput, "-0", 0.0},
      {kParamInput, hundredNines.c_str(), 24.0},
      {kParamWeight, "+-5", std::nullopt},
      {kParamWeight, "--5", std::nullopt},
      {kParamWeight, "-+5", std::nullopt},
      {kParamWeight, "\xE2\x88\x92", std::nullopt},
      {kParamTarget, "-", std::nullopt},
      {kParamTarget, "abc", std::nullopt},
      {kParamTarget, "", std::nullopt},
      {kParamTarget, ",", std::nullopt},
      {kParamTarget, "-.", std::nullopt},
      {kParamTarget, ".x", std::nullopt},
      {kParamRange, "inf", std::nullopt},
      {kParamRange, "nan", std::nullopt},
      {kParamRange, "dB 5", std::nullopt},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << plug->GetParam(c.paramIdx)->GetName() << " \"" << c.text << "\"");
    const std::optional<double> typed = Typed(c.paramIdx, c.text);
    const std::optional<double> host = FromHost(c.paramIdx, c.text);
    EXPECT_EQ(typed, host);
    ASSERT_EQ(typed.has_value(), c.expected.has_value());
    if (typed)
    {
      EXPECT_NEAR(*typed, *c.expected, 1e-9);
    }
  }
}

// Every hundredth of every dB parameter ends on the same step both ways, half steps included: both
// read the text as the nearest double, and a half step rounds up.
TEST_F(TypedAndHostTexts, EveryHundredthEndsOnTheSameStep)
{
  for (int paramIdx :
       {kParamRange, kParamWeight, kParamRide, kParamTarget, kParamInput, kParamVoiceFloor, kParamOutput})
  {
    const iplug::IParam& param = *plug->GetParam(paramIdx);
    for (long hundredths = std::lround(param.GetMin() * 100); hundredths <= std::lround(param.GetMax() * 100);
         ++hundredths)
    {
      char text[32];
      std::snprintf(text, sizeof text, "%s%ld.%02ld", hundredths < 0 ? "-" : "", std::labs(hundredths) / 100,
                    std::labs(hundredths) % 100);
      const std::optional<double> typed = Typed(paramIdx, text);
      ASSERT_TRUE(typed) << param.GetName() << " " << text;
      ASSERT_EQ(typed, FromHost(paramIdx, text)) << param.GetName() << " " << text;
    }
  }
}

} // namespace
