#pragma once
// Setting and removing the process's environment variables the same way on every system.

#include <cstdlib>
#include <optional>
#include <string>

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

// Sets a variable (or, with a null value, removes it) for its own lifetime, then puts back what was
// there before.
class ScopedEnv
{
public:
  ScopedEnv(const char* name, const char* value) : mName(name)
  {
    if (const char* previous = std::getenv(name)) mPrevious = previous;
    if (value)
      SetEnv(name, value);
    else
      UnsetEnv(name);
  }
  ~ScopedEnv()
  {
    if (mPrevious)
      SetEnv(mName.c_str(), mPrevious->c_str());
    else
      UnsetEnv(mName.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string mName;
  std::optional<std::string> mPrevious;
};

} // namespace testsupport
