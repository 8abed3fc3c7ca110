#include "framework/iplug/IPluginBase.h"

#include <cmath>
#include <vector>

namespace iplug
{

IPluginBase::IPluginBase(const Config& config)
    : IEditorDelegate(config.nParams), mPluginName(config.pluginName), mProductName(config.productName),
      mMfrName(config.mfrName), mVersion(config.vendorVersion), mUniqueID(config.uniqueID),
      mMfrID(config.mfrID), mStateChunks(config.plugDoesChunks), mHasUI(config.plugHasUI),
      mHostResize(config.plugHostResize), mMinWidth(config.plugMinWidth), mMaxWidth(config.plugMaxWidth),
      mMinHeight(config.plugMinHeight), mMaxHeight(config.plugMaxHeight)
{
  mEditorWidth = config.plugWidth;
  mEditorHeight = config.plugHeight;
}

std::string IPluginBase::GetPluginVersionStr() const
{
  const unsigned v = static_cast<unsigned>(mVersion);
  return std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
}

bool IPluginBase::SerializeParams(IByteChunk& chunk) const
{
  for (int i = 0; i < NParams(); ++i)
  {
    const double value = GetParam(i)->Value();
    if (chunk.Put(&value) == 0) return false;
  }
  return true;
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos)
{
  // All values are read and checked before the first is set: a list that is cut short or holds a
  // non-finite value changes nothing.
  std::vector<double> values(static_cast<size_t>(NParams()));
  int pos = startPos;
  for (double& value : values)
  {
    pos = chunk.Get(&value, pos);
    if (pos < 0 || !std::isfinite(value)) return -1;
  }
  for (int i = 0; i < NParams(); ++i)
    GetParam(i)->Set(values[static_cast<size_t>(i)]);
  OnParamReset(kPresetRecall);
  return pos;
}

} // namespace iplug
