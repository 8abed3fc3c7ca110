#pragma once
// The plug-in's identity and its state: what the plug-in is called and how its parameters are
// written to and read from a chunk.

#include <string>

#include "framework/iplug/Config.h"
#include "framework/iplug/IByteChunk.h"
#include "framework/iplug/IEditorDelegate.h"

namespace iplug
{

// Empty for VST3; kept so that a plug-in's constructor has the shape every format shares.
struct InstanceInfo
{
};

class IPluginBase : public IEditorDelegate
{
public:
  explicit IPluginBase(const Config& config);

  const char* GetPluginName() const { return mPluginName.c_str(); }
  const char* GetProductName() const { return mProductName.c_str(); }
  const char* GetMfrName() const { return mMfrName.c_str(); }
  int GetPluginVersion() const { return mVersion; }
  // "major.minor.bugfix" from the packed version.
  std::string GetPluginVersionStr() const;
  int GetUniqueID() const { return mUniqueID; }
  int GetMfrID() const { return mMfrID; }
  bool DoesStateChunks() const { return mStateChunks; }
  bool HasUI() const { return mHasUI; }
  bool GetHostResizeEnabled() const { return mHostResize; }
  int GetMinWidth() const { return mMinWidth; }
  int GetMaxWidth() const { return mMaxWidth; }
  int GetMinHeight() const { return mMinHeight; }
  int GetMaxHeight() const { return mMaxHeight; }

  // The plug-in's state. By default the plain list of parameter values.
  virtual bool SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
  // Returns the position after what was read, or -1.
  virtual int UnserializeState(const IByteChunk& chunk, int startPos)
  {
    return UnserializeParams(chunk, startPos);
  }

  // One double per parameter in index order, nothing else.
  bool SerializeParams(IByteChunk& chunk) const;
  // Reads one double per parameter and sets them all; returns the position after the last value.
  // The list must fill the chunk from startPos to its end, each value one its parameter can hold
  // (IParam::IsStorableValue): anything else gives -1 and changes nothing. Ends with
  // OnParamReset(kPresetRecall).
  int UnserializeParams(const IByteChunk& chunk, int startPos);

private:
  std::string mPluginName;
  std::string mProductName;
  std::string mMfrName;
  int mVersion;
  int mUniqueID;
  int mMfrID;
  bool mStateChunks;
  bool mHasUI;
  bool mHostResize;
  int mMinWidth, mMaxWidth, mMinHeight, mMaxHeight;
};

} // namespace iplug
