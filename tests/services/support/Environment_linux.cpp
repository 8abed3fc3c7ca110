/*
 * Sets or removes a variable with setenv and unsetenv, overwriting any existing value.
 */
#include "tests/services/support/Environment.h"

#include <cstdlib>

namespace morvathine::testing
{

void SetEnvironment(const char* name, const char* value)
{
  if (value != nullptr)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

} // namespace morvathine::testing
