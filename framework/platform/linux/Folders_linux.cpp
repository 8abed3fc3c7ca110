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

} // namespace iplug
