#pragma once
// Setting and removing the process's environment variables the same way on every system.

#include <cstdlib>

namespace testsupport
{

// On Windows this also updates the system's copy of the environment, which WinHTTP reads.
inline void SetEnv(const char* name, const char* value)
{
#if defined(_WIN32)
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

inline void UnsetEnv(const char* name)
{
#if defined(_WIN32)
  _putenv_s(name, ""); // the runtime keeps no empty variables: this removes it
#else
  unsetenv(name);
#endif
}

} // namespace testsupport
