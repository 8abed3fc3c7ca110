#include "services/Http.h"

#include <curl/curl.h>

#include <memory>

namespace kestrovanmixer::services
{

namespace
{

struct EasyDeleter
{
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter
{
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct UrlDeleter
{
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct ListDeleter
{
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct TextDeleter
{
  void operator()(char* text) const { curl_free(text); }
};
using Text = std::unique_ptr<char, TextDeleter>;

// libcurl's one-time set-up is not safe to race with other threads' first calls.
bool EnsureCurlReady()
{
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

Text UrlPart(CURLU* url, CURLUPart part)
{
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return nullptr;
  return Text(text);
}

// The address must split into an http or https scheme, a host and a path within the limits of the
// platform client on the other system, so that both refuse the same addresses without traffic.
bool AcceptableUrl(const std::string& url)
{
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  const Text scheme = UrlPart(parsed.get(), CURLUPART_SCHEME);
  const Text host = UrlPart(parsed.get(), CURLUPART_HOST);
  const Text path = UrlPart(parsed.get(), CURLUPART_PATH);
  if (!scheme || !host || !path) return false;
  const std::string_view schemeText(scheme.get());
  return (schemeText == "http" || schemeText == "https") &&
         std::string_view(host.get()).size() <= kMaxHostChars &&
         std::string_view(path.get()).size() <= kMaxPathChars;
}

struct Download
{
  std::string body;
};

// Refuses the transfer (by taking fewer bytes than offered) once the body would pass the limit.
// The body's room is reserved before the transfer, so nothing here can throw through libcurl.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* user)
{
  auto* download = static_cast<Download*>(user);
  const std::size_t bytes = size * count;
  if (download->body.size() + bytes > kMaxBodyBytes) return 0;
  download->body.append(data, bytes);
  return bytes;
}

// Longest wait for network events before the transfer's own timers are looked at again; a stop
// wakes the wait at once.
constexpr int kLongestPollMs = 1000;

// The easy handle in the multi handle for the length of one transfer: removed again before either
// is cleaned up.
class AddedHandle
{
public:
  AddedHandle(CURLM* multi, CURL* easy)
      : mMulti(multi), mEasy(easy), mAdded(curl_multi_add_handle(multi, easy) == CURLM_OK)
  {
  }
  ~AddedHandle()
  {
    if (mAdded) curl_multi_remove_handle(mMulti, mEasy);
  }
  AddedHandle(const AddedHandle&) = delete;
  AddedHandle& operator=(const AddedHandle&) = delete;
  bool Added() const { return mAdded; }

private:
  CURLM* mMulti;
  CURL* mEasy;
  bool mAdded;
};

// Runs the transfer until it ends, and gives its result; a stop ends it at once, as an abort.
CURLcode Perform(CURLM* multi, CURL* easy, StopSignal& stop)
{
  const AddedHandle added(multi, easy);
  if (!added.Added()) return CURLE_FAILED_INIT;
  // curl_multi_wakeup is the one call that may come from another thread.
  const StopSignal::OnStop wake(stop, [multi] { curl_multi_wakeup(multi); });
  for (;;)
  {
    if (stop.Requested()) return CURLE_ABORTED_BY_CALLBACK;
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_FAILED_INIT;
    if (running == 0) break;
    if (curl_multi_poll(multi, nullptr, 0, kLongestPollMs, nullptr) != CURLM_OK) return CURLE_FAILED_INIT;
  }
  int queued = 0;
  while (const CURLMsg* message = curl_multi_info_read(multi, &queued))
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) return message->data.result;
  return CURLE_FAILED_INIT;
}

} // namespace

namespace detail
{

HttpResult HttpGetTrusting(const std::string& url, std::int32_t timeoutSeconds,
                           const std::filesystem::path& caFile, StopSignal& stop)
{
  HttpResult result;
  try
  {
    if (!EnsureCurlReady() || !AcceptableUrl(url)) return result;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, "Accept: application/json"));
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !headers || !multi) return result;
    const long stepMs = StepMilliseconds(timeoutSeconds);
    Download download;
    download.body.reserve(kMaxBodyBytes);
    CURL* h = easy.get();
    bool ok =
        curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        // Resolving, connecting and the TLS handshake together, then no byte for a step's
        // time, then the whole call: the last keeps a trickling server from holding us.
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, stepMs) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stepMs / 1000L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 2 * stepMs) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes)) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &AppendBody) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &download) == CURLE_OK;
    if (ok && !caFile.empty())
      ok = curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str()) == CURLE_OK &&
           curl_easy_setopt(h, CURLOPT_CAPATH, nullptr) == CURLE_OK;
    if (!ok || Perform(multi.get(), h, stop) != CURLE_OK) return result;
    long status = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status <= 0) return result;
    result.body = std::move(download.body);
    result.status = static_cast<std::int32_t>(status); // last: every earlier exit leaves {0, empty}
  }
  catch (...)
  {
    result = HttpResult{};
  }
  return result;
}

} // namespace detail

} // namespace kestrovanmixer::services
