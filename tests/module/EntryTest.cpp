#include <gtest/gtest.h>

#include "module/Entry.h"

namespace
{

TEST(ModuleEntry, LoadCounterAllowsNoMoreUnloadsThanLoads)
{
  EXPECT_TRUE(InitDll());
  EXPECT_TRUE(InitDll());
  EXPECT_TRUE(ExitDll());
  EXPECT_TRUE(ExitDll());
  EXPECT_FALSE(ExitDll());
  EXPECT_TRUE(InitDll()); // back to balance for anything else in this process
}

} // namespace
