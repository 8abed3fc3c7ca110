#pragma once
// The loaded module's own allocations, on Windows. There the module is a DLL with a runtime of its
// own (linked statically), whose operator new this program's replacement does not reach; its calls of
// the C runtime's allocation functions are counted instead, by pointing the module's imports of them
// at counting twins. (On Linux the module takes operator new from the process's global scope, and
// AllocationCounter sees it.)

namespace testsupport
{

// Starts counting the module's allocations made on the calling thread. False when the module
// imports none of the functions.
bool CountModuleAllocations(void* module);
// The module's allocations on the counting thread so far.
long ModuleAllocationCount();

} // namespace testsupport
