#pragma once
// A test program that links this counts every call of the global operator new, so a test can prove
// that real-time code allocates nothing, and can make one allocation of a thread fail, so a test can
// follow what happens when memory runs out. Only programs of their own link it: the replacement is
// global to the program.

namespace testsupport
{

// All calls of operator new so far, on any thread.
long AllocationCount();

// Makes the n-th allocation of the calling thread from now on fail, as when memory runs out
// (std::bad_alloc, or null from the nothrow form); 0 makes none fail.
void FailAllocationOfThisThread(long n);
// Whether the allocation set to fail on this thread has failed since.
bool AllocationFailedOnThisThread();

} // namespace testsupport
