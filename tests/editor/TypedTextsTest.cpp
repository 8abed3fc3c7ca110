// Parameter texts typed into the editor's controls against the same texts given by the host.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/controls/TypedValues.h"
#include "framework/igraphics/HeadlessEditor.h"
#include "tests/editor/MixerEditorFixture.h"
#include "tools/host/Utf16.h"

using namespace kestrovanmixer::editor;
using namespace kestrovanmixer::plugin;

namespace
{

// A value typed into the editor and the same text given by the host (getParamValueByString, then
// setParamNormalized) end on the same step, half steps included: both read the text as the nearest
// double, and a half step rounds up.
TEST(Parameters, TypedAndHostTextsOfEveryHundredthEndOnTheSameStep)
{
  auto plug = MakePlugWithEditor();
  iplug::igraphics::HeadlessEditor editor(*plug);
  const auto typed = [&](int paramIdx, const std::string& text)
  {
    iplug::igraphics::IControl* control = nullptr;
    editor.UI().ForControlWithParam(paramIdx, [&](iplug::igraphics::IControl& c) { control = &c; });
    EXPECT_TRUE(kestrovanmixer::editor::SetParamFromText(*control, paramIdx, text.c_str()));
    return plug->GetParam(paramIdx)->Value();
  };
  const auto fromHost = [&](int paramIdx, const std::string& text)
  {
    Steinberg::Vst::ParamValue normalized = -1.0;
    EXPECT_EQ(plug->getParamValueByString(paramIdx, kmhost::ToUtf16(text).data(), normalized),
              Steinberg::kResultOk);
    EXPECT_EQ(plug->setParamNormalized(paramIdx, normalized), Steinberg::kResultOk);
    return plug->GetParam(paramIdx)->Value();
  };

  struct Tie
  {
    int paramIdx;
    const char* text;
    double expected;
  };
  const Tie ties[] = {{kParamRange, "6.15", 6.2},      {kParamRange, "0.15", 0.2},
                      {kParamRide, "2.35", 2.4},       {kParamWeight, "-6.15", -6.1},
                      {kParamTarget, "-33.35", -33.3}, {kParamVoiceFloor, "-50.25", -50.0}};
  for (const Tie& t : ties)
  {
    SCOPED_TRACE(t.text);
    EXPECT_NEAR(typed(t.paramIdx, t.text), t.expected, 1e-9);
    EXPECT_NEAR(fromHost(t.paramIdx, t.text), t.expected, 1e-9);
  }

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
      ASSERT_EQ(typed(paramIdx, text), fromHost(paramIdx, text)) << param.GetName() << " " << text;
    }
  }
}

} // namespace
