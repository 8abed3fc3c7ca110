#include "framework/iplug/IPluginBase.h"

namespace iplug
{

IPluginBase::IPluginBase(const Config& config)
    : IGEditorDelegate(config.nParams), mPluginName(config.pluginName), mProductName(config.productName),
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
  int pos = startPos;
  for (int i = 0; i < NParams() && pos >= 0; ++i)
  {
    double value = 0.0;
    pos = chunk.Get(&value, pos);
    if (pos >= 0) GetParam(i)->Set(value);
  }
  OnParamReset(kPresetRecall);
  return pos;
}

} // namespace iplug
