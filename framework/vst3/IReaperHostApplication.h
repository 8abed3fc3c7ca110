#pragma once
// The host interface REAPER offers through the host context of initialize(): the way to its track
// functions. Declared here with its vtable order and interface ID as REAPER answers them.

#include "pluginterfaces/base/funknown.h"

class IReaperHostApplication : public Steinberg::FUnknown
{
public:
  // Returns REAPER's function of that name, or null.
  virtual void* PLUGIN_API getReaperApi(Steinberg::CStringA funcname) = 0;
  // w = 1 asks for the plug-in's track (a MediaTrack*), or null.
  virtual void* PLUGIN_API getReaperParent(Steinberg::uint32 w) = 0;
  virtual void* PLUGIN_API reaperExtended(Steinberg::uint32 call, void* parm1, void* parm2, void* parm3) = 0;

  static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(IReaperHostApplication, 0x79655E36, 0x77EE4267, 0xA573FEF7, 0x4912C27C)
