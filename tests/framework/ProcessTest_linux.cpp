// Starting programs without a shell: an argument full of shell syntax reaches the program as one
// argument, untouched.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "framework/platform/NativeWindow.h"

namespace
{

TEST(SpawnDetached, PassesArgumentsWithoutAShell)
{
  char folder[] = "/tmp/km-spawn-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string name = std::string(folder) + "/a;b $(touch x) 'c'&d";
  ASSERT_TRUE(iplug::platform::SpawnDetached({"touch", name}));
  struct stat info
  {
  };
  bool made = false;
  for (int i = 0; i < 200 && !made; ++i)
  {
    made = stat(name.c_str(), &info) == 0;
    if (!made) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(made);
  EXPECT_NE(stat((std::string(folder) + "/x").c_str(), &info), 0); // nothing was run by a shell
  EXPECT_FALSE(iplug::platform::SpawnDetached({"km-no-such-program-anywhere"}));
  EXPECT_FALSE(iplug::platform::SpawnDetached({}));
  std::remove(name.c_str());
  rmdir(folder);
}

} // namespace
