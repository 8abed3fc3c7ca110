#pragma once
// Counts calls by function name and key (a REAPER parameter name such as "I_PERFFLAGS", or empty).

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace kmhost
{

class CallLog
{
public:
  // Any thread.
  void Record(std::string_view function, std::string_view key = {});
  // Calls of function with any key.
  int Count(std::string_view function) const;
  int Count(std::string_view function, std::string_view key) const;
  void Clear();

private:
  mutable std::mutex mutex;
  std::map<std::pair<std::string, std::string>, int, std::less<>> counts;
};

} // namespace kmhost
