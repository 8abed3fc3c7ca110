#include "services/Http.h"

namespace morvathine::http
{

HttpResult HttpGet(const std::string& url, std::int32_t timeoutSeconds)
{
  return detail::HttpGetTrusting(url, timeoutSeconds, {});
}

HttpResult DefaultHttpGet(const std::string& url)
{
  return HttpGet(url, kDefaultTimeoutSeconds);
}

} // namespace morvathine::http
