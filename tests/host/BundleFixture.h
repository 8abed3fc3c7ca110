#pragma once
// The built bundle loaded into the test host, with helpers for making instances. Every test fails
// when the plug-in called the host from a thread of its own, or its component handler inside a process
// call.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/host/Host.h"

class BundleTest : public testing::Test
{
protected:
  // Parameter IDs of the plug-in's table.
  enum : Steinberg::Vst::ParamID
  {
    kBypass = 0,
    kRange = 1,
    kGroup = 2,
    kRide = 5,
    kTarget = 6,
    kInput = 7,
    kOutput = 9,
    kHostBypass = 65536, // the framework's, which the host switches
  };

  void SetUp() override
  {
    std::string error;
    host = kmhost::Host::Load(kmhost::BuiltBundlePath(), error);
    ASSERT_TRUE(host) << error;
  }

  // After a derived fixture's members, and so its instances, are gone.
  ~BundleTest() override { EXPECT_EQ(kmhost::TakeCallsFromPluginThreads(), std::vector<std::string>{}); }

  std::unique_ptr<kmhost::Instance> NewInstance(const kmhost::ReaperPlacement& reaper = {})
  {
    std::string error;
    auto instance = host->CreateInstance(error, reaper);
    EXPECT_TRUE(instance) << error;
    return instance;
  }

  std::unique_ptr<kmhost::Host> host;
};
