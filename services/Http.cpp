/*
 * Holds the part of the HTTP GET shared by both platforms: the step bound, and the public calls,
 * which pass an empty certificate file so the system's store is used.
 */
#include "services/Http.h"

#include <algorithm>
#include <limits>

namespace kestrovanmixer::services
{

std::int32_t detail::StepMilliseconds(std::int32_t timeoutSeconds)
{
  // Half the 32-bit maximum in milliseconds, so twice a step still fits: 1073741 seconds is
  // 1073741000 ms, and twice that stays below 2147483647.
  constexpr std::int32_t kLongestSeconds = std::numeric_limits<std::int32_t>::max() / 2000;
  return std::clamp<std::int32_t>(timeoutSeconds, 1, kLongestSeconds) * 1000;
}

HttpResult HttpGet(const std::string& url, std::int32_t timeoutSeconds, StopSignal& stop)
{
  return detail::HttpGetTrusting(url, timeoutSeconds, {}, stop);
}

HttpResult DefaultHttpGet(const std::string& url, StopSignal& stop)
{
  return HttpGet(url, kDefaultTimeoutSeconds, stop);
}

} // namespace kestrovanmixer::services
