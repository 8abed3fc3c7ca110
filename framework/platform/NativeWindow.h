#pragma once
// The operating system's side of the editor: the native child window that shows an IGraphics, and
// handing addresses to the user's browser. Implemented per platform (linux/: X11).

#include <memory>
#include <string>
#include <vector>

#include "framework/igraphics/IPlatformWindow.h"

namespace iplug
{
namespace igraphics
{
class IGraphics;
}

namespace platform
{

// A child window of pParent (an X11 window id on Linux) showing the graphics; null on failure.
std::unique_ptr<igraphics::IPlatformWindow> CreateNativeWindow(igraphics::IGraphics& graphics, void* pParent);

// Starts the system's URL opener with the address as its only argument, without a shell.
bool OpenURLInBrowser(const char* url);

#if defined(__linux__)
// Starts argv[0] (looked up in PATH) with the arguments as given, without a shell, and reaps it in
// the background; true when it was started. (Windows hands addresses to the shell instead.)
bool SpawnDetached(const std::vector<std::string>& argv);
#endif

} // namespace platform
} // namespace iplug
