#pragma once
// A test program that links this counts every call of the global operator new, so a test can prove
// that real-time code allocates nothing. Only programs of their own link it: the replacement is
// global to the program.

namespace testsupport
{

// All calls of operator new so far, on any thread.
long AllocationCount();

} // namespace testsupport
