/*
 * Counts the allocations a loaded module makes through its C runtime on one thread. It rewrites
 * the module's import address table so that its imports of malloc, calloc, realloc,
 * _aligned_malloc and _strdup point at twins in kTwins, which count and then pass on to this
 * program's runtime. CountModuleAllocations records the thread and patches, the twins add to
 * gCount, and ModuleAllocationCount reads it. Call CountModuleAllocations before the allocations
 * to be counted.
 */
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "tests/host/allocation/ModuleAllocations.h"

namespace testsupport
{
namespace
{

std::atomic<DWORD> gCountedThread{0};
std::atomic<long> gCount{0};

// Only calls on the stored thread count, so other threads of the module are left out. Until
// CountModuleAllocations stores a thread, the stored id is 0.
void Note()
{
  if (GetCurrentThreadId() == gCountedThread.load(std::memory_order_relaxed))
    gCount.fetch_add(1, std::memory_order_relaxed);
}

// The runtime's own functions: the twins count and pass on.
void* CountingMalloc(size_t size)
{
  Note();
  return std::malloc(size);
}
void* CountingCalloc(size_t count, size_t size)
{
  Note();
  return std::calloc(count, size);
}
void* CountingRealloc(void* p, size_t size)
{
  Note();
  return std::realloc(p, size);
}
void* CountingAlignedMalloc(size_t size, size_t alignment)
{
  Note();
  return _aligned_malloc(size, alignment);
}
char* CountingStrdup(const char* text)
{
  Note();
  return _strdup(text);
}

struct Twin
{
  const char* name;
  void* function;
};
const Twin kTwins[] = {{"malloc", reinterpret_cast<void*>(&CountingMalloc)},
                       {"calloc", reinterpret_cast<void*>(&CountingCalloc)},
                       {"realloc", reinterpret_cast<void*>(&CountingRealloc)},
                       {"_aligned_malloc", reinterpret_cast<void*>(&CountingAlignedMalloc)},
                       {"_strdup", reinterpret_cast<void*>(&CountingStrdup)}};

} // namespace

bool CountModuleAllocations(void* module)
{
  // The thread is stored before the patching, so it is set even when the function returns false.
  gCountedThread.store(GetCurrentThreadId(), std::memory_order_relaxed);
  auto* base = static_cast<unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  // The headers are read as 64-bit, so the module is taken to be a PE32+ image.
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return false;
  int patched = 0;
  for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       library->Name != 0; ++library)
  {
    // The name table is the only way to tell which slot holds which function.
    if (library->OriginalFirstThunk == 0) continue; // no names to go by
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + library->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + library->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots)
    {
      // Imports by ordinal carry no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      for (const Twin& twin : kTwins)
      {
        if (std::strcmp(reinterpret_cast<const char*>(byName->Name), twin.name) != 0) continue;
        DWORD previous = 0;
        // A slot whose protection cannot be changed stays unpatched and does not count toward the
        // result.
        if (!VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &previous))
          continue;
        slots->u1.Function = reinterpret_cast<ULONGLONG>(twin.function);
        VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), previous, &previous);
        ++patched;
      }
    }
  }
  // False when no import of the module matched any twin.
  return patched > 0;
}

long ModuleAllocationCount()
{
  return gCount.load(std::memory_order_relaxed);
}

} // namespace testsupport
