#pragma once
// The module's face to the host: the plug-in factory and the module entry points.

#include "pluginterfaces/base/ipluginbase.h"

// Counts a load of the module (on the first, the framework keeps the module's handle); true.
// Exported on Windows, called by ModuleEntry on Linux.
extern "C" bool InitDll();
// Counts an unload; false when there were more unloads than loads.
extern "C" bool ExitDll();

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();
