#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "framework/iplug/AppSupportPath.h"

namespace iplug
{

void AppSupportPath(WDL_String& path, bool isSystem)
{
  path.Clear();
  if (isSystem)
  {
    path.Set("/usr/local/share");
    return;
  }
  // Only absolute values count, as the XDG rules say; a relative one would resolve against the
  // host's working directory.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/')
  {
    path.Set(xdg);
    return;
  }
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') path.Set((std::string(home) + "/.local/share").c_str());
}

const char* ModuleFolderPath()
{
  static const std::string folder = []
  {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModuleFolderPath), &info) == 0 || !info.dli_fname)
      return std::string();
    std::string file = info.dli_fname;
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
  }();
  return folder.c_str();
}

} // namespace iplug
