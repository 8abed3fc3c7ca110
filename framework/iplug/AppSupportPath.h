#pragma once

#include "framework/iplug/WDL_String.h"

namespace iplug
{

// The folder under which the user's application data lives (on Linux $XDG_DATA_HOME, else
// ~/.local/share; on Windows the local application data folder). Empty when it cannot be found: callers must
// then treat it as unavailable rather than fall back to a relative path.
void AppSupportPath(WDL_String& path, bool isSystem = false);

} // namespace iplug
