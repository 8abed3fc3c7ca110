#include "tests/services/support/LocalTestServer.h"

#include <windows.h>

#include <wincrypt.h> // after windows.h, which it needs

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

// The server is a Unix program, started from under Wine: Wine runs Unix programs given by their
// path on the drive that maps the Unix root, but hands them no pipes, so the server writes its line
// to a file and ends when that file goes. Its authority goes into the user's root store: WinHTTP
// trusts nothing else. Both need Wine; on Windows itself the test server does not start.

namespace testsupport
{

namespace
{

constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr const wchar_t* kServerLifetimeSeconds = L"240";

// Wine's own mapping of a Windows path to the Unix one.
std::string UnixPath(const std::filesystem::path& path)
{
  using ToUnix = char*(CDECL*)(const wchar_t*);
  const auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (toUnix == nullptr) throw std::runtime_error("the test server needs Wine");
  char* unixPath = toUnix(path.c_str());
  if (unixPath == nullptr) throw std::runtime_error("no Unix path for " + path.string());
  std::string result = unixPath;
  ::HeapFree(::GetProcessHeap(), 0, unixPath);
  return result;
}

std::wstring Widen(const std::string& ascii)
{
  return std::wstring(ascii.begin(), ascii.end());
}

std::string ReadAll(const std::filesystem::path& file)
{
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The registry's part of the user's root store: Wine's chain check reads it, and additions to the
// store as a whole do not reach it. A program's first secure request fixes what it trusts. The
// store is open only while it changes: programs running side by side each write back what they saw.
HCERTSTORE OpenRootStore()
{
  return ::CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
}

} // namespace

struct LocalTestServer::Running
{
  std::filesystem::path readyFile;
  PCCERT_CONTEXT authority = nullptr;

  ~Running()
  {
    if (authority != nullptr)
    {
      if (const HCERTSTORE root = OpenRootStore())
      {
        // Deleting frees the found context.
        if (PCCERT_CONTEXT stored = ::CertFindCertificateInStore(root, X509_ASN_ENCODING, 0,
                                                                 CERT_FIND_EXISTING, authority, nullptr))
          ::CertDeleteCertificateFromStore(stored);
        ::CertCloseStore(root, 0);
      }
      ::CertFreeCertificateContext(authority);
    }
    std::error_code ignored;
    std::filesystem::remove(readyFile, ignored); // the server's signal to end
  }

  void Trust(const std::filesystem::path& pemFile)
  {
    const std::string pem = ReadAll(pemFile);
    DWORD size = 0;
    if (!::CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
      throw std::runtime_error("unreadable test authority");
    std::string der(size, '\0');
    if (!::CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER,
                                reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr))
      throw std::runtime_error("unreadable test authority");
    const HCERTSTORE root = OpenRootStore();
    if (root == nullptr) throw std::runtime_error("no root store");
    const bool added =
        ::CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                           size, CERT_STORE_ADD_REPLACE_EXISTING, &authority);
    ::CertCloseStore(root, 0); // writes the registry
    if (!added) throw std::runtime_error("could not trust the test authority");
  }
};

LocalTestServer::LocalTestServer()
{
  IgnoreProxies();
  mRunning = std::make_unique<Running>();
  mRunning->readyFile = mFolder / "ready";
  std::wstring command = L"Z:\\usr\\bin\\python3 \"" + Widen(KM_TEST_SERVER_SCRIPT) + L"\" --dir \"" +
                         Widen(UnixPath(mFolder.Path())) + L"\" --lifetime " + kServerLifetimeSeconds +
                         L" --ready \"" + Widen(UnixPath(mRunning->readyFile)) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
    throw std::runtime_error("the test server did not start");
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);

  // The server renames the whole line into place.
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  std::string line;
  while ((line = ReadAll(mRunning->readyFile)).empty())
  {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the test server did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ReadPorts(line.substr(0, line.find('\n')));
  mRunning->Trust(mFolder / "ca.pem");
}

LocalTestServer::~LocalTestServer() = default;

kestrovanmixer::services::HttpResult LocalTestServer::GetTrusting(const std::string& listener,
                                                                  const std::string& path,
                                                                  std::int32_t timeoutSeconds) const
{
  kestrovanmixer::services::StopSignal never;
  return kestrovanmixer::services::HttpGet(Url(listener, path), timeoutSeconds, never);
}

} // namespace testsupport
