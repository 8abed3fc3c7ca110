#pragma once
// The module's face to the host: the plug-in factory and the module entry points.

#include "pluginterfaces/base/ipluginbase.h"

// Counts a load of the module; true.
bool InitDll();
// Counts an unload; false when there were more unloads than loads.
bool ExitDll();

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();
