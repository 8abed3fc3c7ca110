/*
 * Holds the plug-in's identity taken from its Config and writes or reads the parameter values as a
 * flat list of doubles in index order. UnserializeParams checks the whole list before it sets any
 * value, so a rejected chunk leaves every parameter as it was.
 */
#include "framework/iplug/IPluginBase.h"

#include <cstdint>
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
  // The version packs major above bit 16 and minor and bugfix in one byte each: 0x010203 gives
  // "1.2.3".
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
  // Nothing but its shape tells the list from other data or damage, so the shape is checked whole,
  // every value before the first is set.
  if (startPos < 0 || static_cast<int64_t>(chunk.Size()) - startPos !=
                          static_cast<int64_t>(NParams()) * static_cast<int64_t>(sizeof(double)))
    return -1;
  // With three parameters the chunk must hold exactly 24 bytes after startPos. Values are read
  // into this buffer first, so setting starts only once every one has passed IsStorableValue.
  std::vector<double> values(static_cast<size_t>(NParams()));
  int pos = startPos;
  for (int i = 0; i < NParams(); ++i)
  {
    double& value = values[static_cast<size_t>(i)];
    pos = chunk.Get(&value, pos);
    if (pos < 0 || !GetParam(i)->IsStorableValue(value)) return -1;
  }
  for (int i = 0; i < NParams(); ++i)
    GetParam(i)->Set(values[static_cast<size_t>(i)]);
  OnParamReset(kPresetRecall);
  // The returned position is the chunk's end, since the size check demands that the list fill it.
  return pos;
}

} // namespace iplug
