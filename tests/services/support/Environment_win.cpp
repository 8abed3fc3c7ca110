#include "tests/services/support/Environment.h"

#include <cstdlib>

namespace morvathine::testing
{

void SetEnvironment(const char* name, const char* value)
{
  // Also updates the system's copy, which WinHTTP reads.
  ::_putenv_s(name, value != nullptr ? value : "");
}

} // namespace morvathine::testing
