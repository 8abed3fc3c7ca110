/*
 * Checks the plug-in's parameter table, its display texts, how its parameters constrain values,
 * the output guard's environment switch, when the linked settings revision is raised, and how the
 * editor size is constrained. Each test builds a fresh plug-in through MakePlug, except where one
 * plug-in is reused across cases, and reaches its private state through Inside. The settings
 * revision test sets up state first: a local revision, a published group agreement and whether a
 * preset is being applied. Only after that does it set a parameter and report the change.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "plugin/EditorSize.h"
#include "tests/plugin/PluginFixture.h"
#include "tests/support/Environment.h"

namespace
{

TEST(Parameters, TableMatchesTheProduct)
{
  struct Row
  {
    int index;
    const char* name;
    double defaultValue, minValue, maxValue, step;
    const char* label;
  };
  // Each row gives index, name, default, minimum, maximum, step and label.
  const Row rows[] = {
      {kParamBypass, "Bypass", 0, 0, 1, 1, ""},
      {kParamRange, "Range", 10, 0, 30, 0.1, "dB"},
      {kParamGroup, "Group", 0, 0, 3, 1, ""},
      {kParamWeight, "Weight", 0, -12, 12, 0.1, "dB"},
      {kParamPriority, "Priority", 0, 0, 1, 1, ""},
      {kParamRide, "Ride", 0, 0, 12, 0.1, "dB"},
      {kParamTarget, "Target", -20, -60, -6, 0.1, "dB"},
      {kParamInput, "Input", 0, -24, 24, 0.1, "dB"},
      {kParamVoiceFloor, "Voice Floor", -50, -80, 0, 0.5, "dB"},
      {kParamOutput, "Output", 0, -24, 24, 0.1, ""},
      {kParamAutoNoiseFloor, "Auto Noise Floor", 0, 0, 1, 1, ""},
  };
  auto plug = MakePlug();
  ASSERT_EQ(plug->NParams(), kNumParams);
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    const iplug::IParam* param = plug->GetParam(row.index);
    EXPECT_STREQ(param->GetName(), row.name);
    EXPECT_EQ(param->GetDefault(), row.defaultValue);
    // A freshly made plug-in holds each parameter at its default.
    EXPECT_EQ(param->Value(), row.defaultValue);
    EXPECT_EQ(param->GetMin(), row.minValue);
    EXPECT_EQ(param->GetMax(), row.maxValue);
    // Steps such as 0.1 are not exact in binary, so this compares within a few units in the last
    // place instead of exactly.
    EXPECT_DOUBLE_EQ(param->GetStep(), row.step);
    EXPECT_STREQ(param->GetLabel(), row.label);
  }
  EXPECT_EQ(Inside(*plug).mAccentIndex.load(), 5);
}

TEST(Parameters, DisplayTexts)
{
  auto plug = MakePlug();
  auto display = [&](int index, double value)
  {
    iplug::WDL_String text;
    plug->GetParam(index)->GetDisplay(value, false, text);
    return std::string(text.Get());
  };
  EXPECT_EQ(display(kParamBypass, 0), "off");
  EXPECT_EQ(display(kParamBypass, 1), "on");
  EXPECT_EQ(display(kParamGroup, 2), "C");
  EXPECT_EQ(display(kParamRange, 12.3), "12.3");
  EXPECT_EQ(display(kParamVoiceFloor, -50.5), "-50.5");
  // Output adds " dB" itself although its label is empty. Values that round to zero show no sign,
  // so -0.04 gives "0.0 dB" rather than "-0.0 dB". Rounded positive values get a "+", so 0.05
  // gives "+0.1 dB".
  EXPECT_EQ(display(kParamOutput, -0.04), "0.0 dB");
  EXPECT_EQ(display(kParamOutput, 0.04), "0.0 dB");
  EXPECT_EQ(display(kParamOutput, -0.06), "-0.1 dB");
  EXPECT_EQ(display(kParamOutput, 3.26), "+3.3 dB");
  EXPECT_EQ(display(kParamOutput, -12), "-12.0 dB");
  EXPECT_EQ(display(kParamOutput, 0.05), "+0.1 dB");
}

TEST(Parameters, ConstrainTurnsNonFiniteIntoTheDefaultAndSteps)
{
  auto plug = MakePlug();
  const iplug::IParam* target = plug->GetParam(kParamTarget);
  // Non-finite input falls to the default of -20 rather than being clamped, so infinity does not
  // become the maximum of -6.
  EXPECT_EQ(target->Constrain(std::numeric_limits<double>::quiet_NaN()), -20.0);
  EXPECT_EQ(target->Constrain(std::numeric_limits<double>::infinity()), -20.0);
  EXPECT_EQ(target->Constrain(-100.0), -60.0);
  // -12.34 snaps to the 0.1 step, giving -12.3, which is not exact in binary, hence the tolerance.
  EXPECT_NEAR(target->Constrain(-12.34), -12.3, 1e-9);
  // With a step of 0.5, -50.3 is 0.2 from -50.5 and 0.3 from -50.0, so it snaps to -50.5.
  EXPECT_EQ(plug->GetParam(kParamVoiceFloor)->Constrain(-50.3), -50.5);
  EXPECT_EQ(plug->GetParam(kParamGroup)->Constrain(2.6), 3.0);
}

TEST(Parameters, OutputGuardFollowsTheEnvironment)
{
  struct Case
  {
    const char* value; // null: unset
    bool enabled;
  };
  // Only the exact lowercase "off" disables the guard; "OFF", "0", an empty value and an unset
  // variable all leave it on.
  for (const Case& c :
       {Case{nullptr, true}, Case{"off", false}, Case{"OFF", true}, Case{"0", true}, Case{"", true}})
  {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value)
      testsupport::SetEnv("MORVATHINE_OUTPUT_GUARD", c.value);
    else
      testsupport::UnsetEnv("MORVATHINE_OUTPUT_GUARD");
    EXPECT_EQ(Inside(*MakePlug()).mOutputGuard.enabled, c.enabled);
  }
  // Unsetting the variable leaves later tests with the guard's unset behaviour.
  testsupport::UnsetEnv("MORVATHINE_OUTPUT_GUARD");
}

TEST(SettingsRevision, RaisedOnlyByLocalChangesOfTheLinkedSettings)
{
  struct Case
  {
    int param;
    double value;
    bool applyingPreset;
    uint64_t expected;
  };
  const Case cases[] = {
      {kParamRange, 12.0, false, 8},   // beyond 0.05 of the group's 10: max(3, 7) + 1
      {kParamRange, 10.04, false, 3},  // within 0.05: unchanged
      {kParamWeight, 12.0, false, 3},  // not a linked setting
      {kParamRange, 12.0, true, 3},    // a preset being applied leaves it alone
      {kParamTarget, -30.0, false, 8}, // group target -20
      {kParamRide, 0.0, false, 3},     // equal to the group's 0
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "param " << c.param << " value " << c.value);
    auto plug = MakePlug();
    Inside(*plug).mSettingsRevision = 3;
    // The group agreement is published at revision 7 with the defaults: Range 10, Ride 0, Target
    // -20. A counted change therefore lands at max(3, 7) + 1 = 8.
    Inside(*plug).mLinkedSettings.Publish({7, kestrovanmixer::plugin::LinkedSettings::kDefaults});
    Inside(*plug).mApplyingPreset = c.applyingPreset;
    plug->GetParam(c.param)->Set(c.value);
    // The change is reported as coming from the user interface, which is the route that may raise
    // the revision.
    plug->OnParamChange(c.param, iplug::kUI, -1);
    EXPECT_EQ(Inside(*plug).mSettingsRevision.load(), c.expected);
  }
}

TEST(EditorSize, ConstrainKeepsLimitsAndAspect)
{
  struct Case
  {
    float screenScale;
    int width, height;
    int expectedWidth, expectedHeight;
    bool unchanged;
  };
  // The cases keep the 542:428 aspect and fit the tighter side. For 800x700, width gives 800/542 ≈
  // 1.48 and height gives 700/428 ≈ 1.64, so width governs and the height becomes 800·428/542 ≈
  // 631.7, rounded to 632.
  const Case cases[] = {
      {1.f, 542, 428, 542, 428, true},      {1.f, 813, 642, 813, 642, true},
      {1.f, 1084, 856, 1084, 856, true},    {1.f, 407, 321, 407, 321, true},
      {1.f, 600, 428, 542, 428, false},     {1.f, 800, 700, 800, 632, false},
      {1.f, 300, 200, 407, 321, false},     {1.f, 406, 321, 407, 321, false},
      {1.f, 2000, 2000, 1084, 856, false},  {1.f, 1085, 856, 1084, 856, false},
      {1.5f, 1626, 1284, 1626, 1284, true}, {2.f, 2168, 1712, 2168, 1712, true},
      {2.f, 2000, 2000, 2000, 1579, false}, {0.5f, 2000, 2000, 1084, 856, false},
      {0.5f, 500, 500, 500, 395, false},
  };
  // One plug-in serves every case; only its screen scale changes between them.
  auto plug = MakePlug();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.screenScale << ": " << c.width << "x" << c.height);
    Inside(*plug).mScreenScale = c.screenScale;
    int width = c.width, height = c.height;
    // The call returns true when the requested size needed no change.
    EXPECT_EQ(plug->ConstrainEditorResize(width, height), c.unchanged);
    EXPECT_EQ(width, c.expectedWidth);
    EXPECT_EQ(height, c.expectedHeight);
  }
}

TEST(EditorSize, AConstrainedSizePassesUnchanged)
{
  // A host asks again with the size it was given (live resizing does): it must not creep.
  for (float screenScale : {0.5f, 1.f, 1.25f, 1.5f, 2.f})
    for (int width = 300; width <= 2300; ++width)
      for (int height : {300, 321, 400, 426, 428, 500, 642, 700, 856, 1000, 1284, 1712, 2000})
      {
        int w = width, h = height;
        kestrovanmixer::plugin::ConstrainEditorSize(w, h, screenScale);
        const int w1 = w, h1 = h;
        // A second pass over a constrained size must report it unchanged. The sweep covers 5
        // scales × 2001 widths × 13 heights = 130,065 sizes, and ASSERT stops at the first
        // failure.
        ASSERT_TRUE(kestrovanmixer::plugin::ConstrainEditorSize(w, h, screenScale))
            << screenScale << ": " << width << "x" << height << " gave " << w1 << "x" << h1 << ", then " << w
            << "x" << h;
      }
}

} // namespace
