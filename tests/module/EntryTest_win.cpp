// The Windows module's process-attach handler, called here as the loader would call it for this
// program's own module.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "framework/vst3/Module.h"
#include "module/Entry.h"

// Declared here with the same C linkage and calling convention as the module's entry point, so the
// test can call it directly as the loader would.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID);

namespace
{

TEST(ModuleEntry, ProcessAttachNotesTheHandleAndFolderThatInitDllThenKeeps)
{
  const HMODULE self = GetModuleHandleW(nullptr);
  wchar_t file[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(self, file, MAX_PATH), 0u);
  const std::wstring name = file;
  // The substr keeps everything up to and including the last backslash, so the expected folder
  // ends in a separator.
  const std::wstring folder = name.substr(0, name.rfind(L'\\') + 1);

  // Other notifications record nothing.
  EXPECT_TRUE(DllMain(self, DLL_THREAD_ATTACH, nullptr));
  // Before any process attach in this program, no handle is mapped and the folder is empty.
  EXPECT_EQ(iplug::MappedModuleHandle(), nullptr);
  EXPECT_TRUE(iplug::ModuleFolder().empty());

  EXPECT_TRUE(DllMain(self, DLL_PROCESS_ATTACH, nullptr));
  EXPECT_EQ(iplug::MappedModuleHandle(), self);
  EXPECT_EQ(iplug::ModuleFolder(), folder);
  EXPECT_EQ(iplug::ModuleFolder().back(), L'\\');
  // Attach alone leaves the framework's handle unset; InitDll is what copies the mapped handle
  // over.
  EXPECT_EQ(iplug::ModuleHandle(), nullptr) << "the framework keeps the handle from InitDll on";
  EXPECT_TRUE(InitDll());
  EXPECT_EQ(iplug::ModuleHandle(), self);
  EXPECT_TRUE(DllMain(self, DLL_PROCESS_DETACH, nullptr));
  // Balances the InitDll above, leaving the load counter as it was.
  EXPECT_TRUE(ExitDll());
}

} // namespace
