#pragma once
// The built bundle loaded into the test host, with helpers for making instances.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tools/host/Host.h"

class BundleTest : public testing::Test
{
protected:
  void SetUp() override
  {
    std::string error;
    host = kmhost::Host::Load(kmhost::BuiltBundlePath(), error);
    ASSERT_TRUE(host) << error;
  }

  std::unique_ptr<kmhost::Instance> NewInstance(const kmhost::ReaperPlacement& reaper = {})
  {
    std::string error;
    auto instance = host->CreateInstance(error, reaper);
    EXPECT_TRUE(instance) << error;
    return instance;
  }

  std::unique_ptr<kmhost::Host> host;
};
