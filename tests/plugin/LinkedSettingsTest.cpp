// What counts as a change of the member's own among the values a linked parameter takes: the host's
// return of a value the member's take-over sent it does not, once, in a process call, for two seconds;
// everything else the user does, even back to a value the member was given.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "plugin/LinkedSettings.h"

using kestrovanmixer::plugin::kParamRange;
using kestrovanmixer::plugin::LinkedSettings;

namespace
{

constexpr double kRate = 48000.0;

struct Step
{
  enum Kind
  {
    kTakeOver,     // the idle tick sends `value` to the host; `change` says whether it may
    kReturnInCall, // `value` comes in a process call; `change` says whether it is the user's
    kHostsControl, // `value` comes from the host's own control
    kAudioSeconds  // `value` seconds of audio pass
  } kind;
  double value;
  bool change = false;
};

TEST(LinkedSettings, OnlyTheHostsReturnOfASentValueIsNoChange)
{
  using S = Step;
  struct Case
  {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"returned once, then again with the parameter on it",
       {{S::kTakeOver, 15, true}, {S::kReturnInCall, 15}, {S::kReturnInCall, 15}}},
      {"returned late, after a later value was sent",
       {{S::kTakeOver, 15, true}, {S::kTakeOver, 20, true}, {S::kReturnInCall, 15}, {S::kReturnInCall, 20}}},
      {"returned within two seconds of audio",
       {{S::kTakeOver, 15, true}, {S::kTakeOver, 20, true}, {S::kAudioSeconds, 1.9}, {S::kReturnInCall, 15}}},
      {"lapsed after two seconds of audio",
       {{S::kTakeOver, 15, true},
        {S::kTakeOver, 20, true},
        {S::kAudioSeconds, 2.1},
        {S::kReturnInCall, 15, true}}},
      {"a later value returned first: the earlier one does not come back",
       {{S::kTakeOver, 15, true},
        {S::kTakeOver, 20, true},
        {S::kReturnInCall, 20},
        {S::kReturnInCall, 15, true}}},
      {"forgotten once the user changes the setting",
       {{S::kTakeOver, 15, true}, {S::kHostsControl, 18, true}, {S::kReturnInCall, 15, true}}},
      {"the host's own control is the user's, even at a value sent",
       {{S::kTakeOver, 15, true}, {S::kTakeOver, 20, true}, {S::kHostsControl, 15, true}}},
      {"sent again only once the host returned it",
       {{S::kTakeOver, 15, true},
        {S::kTakeOver, 15, false},
        {S::kReturnInCall, 15},
        {S::kTakeOver, 15, true}}},
      {"sent again once it lapsed",
       {{S::kTakeOver, 15, true}, {S::kAudioSeconds, 2.1}, {S::kTakeOver, 15, true}}},
      {"a value the parameter holds is no change", {{S::kHostsControl, 10}, {S::kReturnInCall, 10}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    LinkedSettings linked;
    for (size_t i = 0; i < c.steps.size(); ++i)
    {
      SCOPED_TRACE(testing::Message() << "step " << i);
      const Step& step = c.steps[i];
      const float value = static_cast<float>(step.value);
      switch (step.kind)
      {
      case S::kTakeOver:
        EXPECT_EQ(linked.TakeOver(0, value), step.change);
        break;
      case S::kReturnInCall:
      case S::kHostsControl:
        EXPECT_EQ(linked.Raise(kParamRange, value, step.kind == S::kReturnInCall).has_value(), step.change);
        break;
      case S::kAudioSeconds:
        for (int block = 0; block < static_cast<int>(step.value * kRate / 1024.0 + 0.5); ++block)
          linked.AdvanceClock(1024, kRate);
        break;
      }
    }
  }
}

} // namespace
