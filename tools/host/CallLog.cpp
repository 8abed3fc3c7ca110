/*
 * Keeps one counter per pair of function and key in a map guarded by a mutex, so any thread may
 * record while a test reads the counts.
 */
#include "tools/host/CallLog.h"

namespace kmhost
{

void CallLog::Record(std::string_view function, std::string_view key)
{
  const std::lock_guard lock(mutex);
  // operator[] starts a new pair at zero before the increment.
  ++counts[{std::string(function), std::string(key)}];
}

int CallLog::Count(std::string_view function) const
{
  const std::lock_guard lock(mutex);
  int total = 0;
  // Sums every key of the function, the empty key included.
  for (const auto& [call, n] : counts)
    if (call.first == function) total += n;
  return total;
}

int CallLog::Count(std::string_view function, std::string_view key) const
{
  const std::lock_guard lock(mutex);
  const auto found = counts.find(std::pair<std::string, std::string>(function, key));
  return found == counts.end() ? 0 : found->second;
}

void CallLog::Clear()
{
  const std::lock_guard lock(mutex);
  counts.clear();
}

} // namespace kmhost
