#pragma once
// A group whose members' settings (Range, Ride and Target) are edited at random: the settings with the
// values each takes, fresh values for a round's edits, and each member's values as read and printed.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/BundleGroupFixture.h"

class RandomEditsTest : public GroupBundleTest
{
protected:
  // Range, Ride and Target, in that order.
  using Values = std::array<double, 3>;
  struct Setting
  {
    Steinberg::Vst::ParamID id;
    const char* name;
    int lowTenths, highTenths; // the values it takes, in tenths of a dB
  };
  static constexpr std::array<Setting, 3> kSettings{
      {{kRange, "Range", 0, 300}, {kRide, "Ride", 0, 120}, {kTarget, "Target", -600, -60}}};

  // The values each setting has had in a round, from those the group held as it began: each edit takes
  // one its setting has not had, since a value that a member's parameter, or the agreement it found
  // last, may still hold is no change.
  class RoundValues
  {
  public:
    explicit RoundValues(const Values& from)
    {
      for (size_t s = 0; s < had.size(); ++s)
        had[s].push_back(from[s]);
    }
    double Fresh(size_t setting, std::mt19937& random)
    {
      const Setting& s = kSettings[setting];
      double value = had[setting].front();
      while (std::find(had[setting].begin(), had[setting].end(), value) != had[setting].end())
        value = std::uniform_int_distribution<int>(s.lowTenths, s.highTenths)(random) / 10.0;
      had[setting].push_back(value);
      return value;
    }

  private:
    std::array<std::vector<double>, 3> had;
  };

  // What a member's parameters hold.
  static Values Held(const testsupport::HostMember& member)
  {
    return {member.Plain(kRange), member.Plain(kRide), member.Plain(kTarget)};
  }
  static bool Same(const Values& a, const Values& b)
  {
    for (size_t s = 0; s < a.size(); ++s)
      if (std::fabs(a[s] - b[s]) > 1e-6) return false;
    return true;
  }
  static std::string Describe(const Values& values)
  {
    std::ostringstream text;
    for (size_t s = 0; s < values.size(); ++s)
      text << (s ? ", " : "{") << kSettings[s].name << " " << values[s];
    text << "}";
    return text.str();
  }
};
