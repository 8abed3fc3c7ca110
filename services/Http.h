#pragma once
// A narrow, blocking HTTP GET: one request per call, no redirects, no cookies, a JSON accept
// header, certificate and host-name checks always on, a body of at most kMaxBodyBytes, and one
// failure value (status 0, empty body) for everything that goes wrong.

#include "services/StopSignal.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kestrovanmixer::services
{

struct HttpResult
{
  std::int32_t status = 0; // 0 when no complete response was received
  std::string body;        // exactly as received; empty whenever status is 0
};

inline constexpr std::size_t kMaxBodyBytes = 65536;
inline constexpr std::int32_t kDefaultTimeoutSeconds = 8;
inline constexpr char kUserAgent[] = "Morvathine plug-in";
// Longest host name and path (without the query) that are fetched; longer ones are refused.
inline constexpr std::size_t kMaxHostChars = 255;
inline constexpr std::size_t kMaxPathChars = 2047;

// Worker thread only; may block. timeoutSeconds (at least 1) bounds each step (resolving,
// connecting, sending, waiting for the next bytes); the whole call ends within twice that, so a
// server that trickles its answer cannot hold the caller (or an instance's teardown) for long.
// Only http and https addresses are fetched; host names over 255 and paths over 2,047 characters
// are refused without any traffic. A stop requested on `stop` ends the call at once with the failure
// value. On Linux the transfer is aborted. On Windows a synchronous request cannot be cut short
// everywhere (closing its handles from another thread does not end a wait under Wine), so it runs
// on a thread of its own that the caller stops waiting for; that thread ends with the request's
// deadline and keeps the module loaded until then.
HttpResult HttpGet(const std::string& url, std::int32_t timeoutSeconds, StopSignal& stop);

// HttpGet with kDefaultTimeoutSeconds: the update check's default hook.
HttpResult DefaultHttpGet(const std::string& url, StopSignal& stop);

namespace detail
{
// The bound on one network step in milliseconds for a requested timeout: at least one second, and
// small enough that the whole call's bound (twice a step) fits a 32-bit count of milliseconds.
std::int32_t StepMilliseconds(std::int32_t timeoutSeconds);

// Tests only: HttpGet that trusts the certificate authorities in `caFile` in place of the system's
// store (verification stays on). Where the platform client cannot take a file it fails.
HttpResult HttpGetTrusting(const std::string& url, std::int32_t timeoutSeconds,
                           const std::filesystem::path& caFile, StopSignal& stop);
} // namespace detail

} // namespace kestrovanmixer::services
