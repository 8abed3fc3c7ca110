#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<long> gAllocations{0};
// This thread's allocation that fails next, counted from when it was set; 0 for none.
thread_local long tFailing = 0;
thread_local long tCounted = 0;
thread_local bool tFailed = false;

// Counts the allocation; true when it is the one that fails.
bool CountAndFail()
{
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (tFailing == 0 || ++tCounted != tFailing) return false;
  tFailed = true;
  return true;
}
} // namespace

long testsupport::AllocationCount()
{
  return gAllocations.load(std::memory_order_relaxed);
}

void testsupport::FailAllocationOfThisThread(long n)
{
  tFailing = n;
  tCounted = 0;
  tFailed = false;
}

bool testsupport::AllocationFailedOnThisThread()
{
  return tFailed;
}

// GCC takes these replacements for a mismatched pair once it inlines them into each other's callers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
  if (CountAndFail()) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
  return operator new(size);
}
// The standard library's temporary buffers take the nothrow form and give it back through the plain
// delete: replace it too, or the sanitizers see memory of their operator new reach our free().
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  return CountAndFail() ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
  return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
  std::free(p);
}
void operator delete[](void* p) noexcept
{
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
  std::free(p);
}

// The over-aligned forms (a type with alignas above the default, such as a cache-line-aligned
// queue) are allocations too.
namespace
{
// malloc'd with room to align and, just below the aligned block, the address to free: the same on
// every system (Windows has no aligned_alloc).
void* AlignedAllocation(std::size_t size, std::align_val_t alignment) noexcept
{
  const auto align = static_cast<std::uintptr_t>(alignment);
  void* raw = std::malloc(size + align + sizeof(void*));
  if (!raw) return nullptr;
  const auto block = (reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*) + align - 1) & ~(align - 1);
  reinterpret_cast<void**>(block)[-1] = raw;
  return reinterpret_cast<void*>(block);
}
void AlignedFree(void* p) noexcept
{
  if (p) std::free(static_cast<void**>(p)[-1]);
}
} // namespace

void* operator new(std::size_t size, std::align_val_t alignment)
{
  if (CountAndFail()) throw std::bad_alloc();
  if (void* p = AlignedAllocation(size, alignment)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
  return operator new(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
  return CountAndFail() ? nullptr : AlignedAllocation(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
  return operator new(size, alignment, tag);
}
void operator delete(void* p, std::align_val_t) noexcept
{
  AlignedFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
  AlignedFree(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
  AlignedFree(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
  AlignedFree(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
  AlignedFree(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
  AlignedFree(p);
}
#pragma GCC diagnostic pop
