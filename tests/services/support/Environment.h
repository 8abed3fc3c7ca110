#pragma once
// This process's environment as std::getenv sees it, for tests that set the product's variables.

namespace morvathine::testing
{

// Sets `name` to `value`, or removes it when `value` is null. On Windows an empty value also removes
// it: the runtime library keeps no empty variables.
void SetEnvironment(const char* name, const char* value);

} // namespace morvathine::testing
