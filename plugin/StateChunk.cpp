// The plug-in's state record: parameters, the editor's look and the current preset.
//
//   magic "QVS1" | version | accent | editor width | editor height | name length L | name (L bytes)
//   | modified | factory | count N | N doubles | host bypass          (32-bit integers, little-endian)

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "plugin/EditorSize.h"
#include "plugin/KestrovanMixer.h"

using namespace iplug;

namespace kestrovanmixer::plugin
{

namespace
{
constexpr int32_t kStateChunkVersion = 1;
} // namespace

bool KestrovanMixer::SerializeState(IByteChunk& chunk) const
{
  const int32_t accent = mAccentIndex.load();
  // The size in logical pixels at the user's window scale, without the screen's own scale. With
  // the editor closed, the size last read stands while it still gives the stored window size: a
  // size taken to window pixels and back could move by a pixel at every save and load.
  int32_t width = static_cast<int32_t>(lroundf(static_cast<float>(mEditorWidth) / mScreenScale));
  int32_t height = static_cast<int32_t>(lroundf(static_cast<float>(mEditorHeight) / mScreenScale));
  if (const IEditorView* view = GetUI())
  {
    width = static_cast<int32_t>(static_cast<float>(view->Width()) * view->GetDrawScale());
    height = static_cast<int32_t>(static_cast<float>(view->Height()) * view->GetDrawScale());
  }
  else if (mChunkEditorWidth > 0 && mChunkEditorHeight > 0 &&
           ClosedEditorWindowSize(mChunkEditorWidth, mChunkEditorHeight) ==
               std::pair(mEditorWidth, mEditorHeight))
  {
    width = mChunkEditorWidth;
    height = mChunkEditorHeight;
  }
  std::string name;
  {
    std::lock_guard<std::mutex> lock(mPresetMutex);
    name = mCurrentPresetName;
  }
  name.resize(std::strlen(name.c_str()));
  const int32_t nameLength = static_cast<int32_t>(name.size());
  const int32_t modified = mPresetModified || mPresetModifiedCarried ? 1 : 0;
  const int32_t factory = IsCurrentPresetFactory() ? 1 : 0;
  const int32_t count = kNumParams;
  const int32_t bypass = GetBypassed() ? 1 : 0;

  bool ok = chunk.Put(&kStateChunkMagic) && chunk.Put(&kStateChunkVersion) && chunk.Put(&accent) &&
            chunk.Put(&width) && chunk.Put(&height) && chunk.Put(&nameLength);
  ok = ok && (nameLength == 0 || chunk.PutBytes(name.data(), nameLength));
  ok = ok && chunk.Put(&modified) && chunk.Put(&factory) && chunk.Put(&count);
  for (int i = 0; ok && i < kNumParams; ++i)
  {
    const double value = GetParam(i)->mValue.load();
    ok = chunk.Put(&value) != 0;
  }
  return ok && chunk.Put(&bypass);
}

namespace
{
bool StartsWithRecordMagic(const IByteChunk& chunk, int startPos)
{
  int32_t magic = 0;
  return chunk.Get(&magic, startPos) >= 0 && magic == kStateChunkMagic;
}
} // namespace

int KestrovanMixer::UnserializeState(const IByteChunk& chunk, int startPos)
{
  // Data without the magic is the framework's plain list of parameter values, taken only when it is
  // exactly one.
  if (!StartsWithRecordMagic(chunk, startPos)) return UnserializeParams(chunk, startPos);
  const std::optional<StateRecord> record = ReadStateRecord(chunk, startPos);
  if (!record) return -1;
  ApplyStateRecord(*record, false);
  return record->endPos;
}

std::optional<KestrovanMixer::StateRecord> KestrovanMixer::ReadStateRecord(const IByteChunk& chunk,
                                                                           int startPos)
{
  if (!StartsWithRecordMagic(chunk, startPos)) return std::nullopt;

  // Every field is read with bounds checks; the first one missing makes all that follow missing.
  StateRecord record;
  int pos = startPos + 4;
  int32_t version = 0, nameLength = 0;
  pos = chunk.Get(&version, pos);
  pos = chunk.Get(&record.accent, pos);
  pos = chunk.Get(&record.width, pos);
  pos = chunk.Get(&record.height, pos);
  pos = chunk.Get(&nameLength, pos);
  // This system never writes a negative length, nor a name longer than what follows.
  if (pos < 0 || nameLength < 0 ||
      static_cast<int64_t>(pos) + nameLength > static_cast<int64_t>(chunk.Size()))
    return std::nullopt;
  // Kept clean as every preset name is, so that a save finds the preset's file again.
  const char* bytes = reinterpret_cast<const char*>(chunk.GetData() + pos);
  record.name = kestrovanmixer::services::CleanPresetName(
      std::string_view(bytes, strnlen(bytes, static_cast<size_t>(nameLength))));
  pos += nameLength;
  int32_t modified = 0, factory = 0, count = 0;
  pos = chunk.Get(&modified, pos);
  pos = chunk.Get(&factory, pos);
  pos = chunk.Get(&count, pos);
  if (pos < 0 || count < 0) return std::nullopt;
  record.modified = modified != 0;
  record.factory = factory != 0;

  // Values beyond the parameters are read and ignored. A non-finite value was never written by
  // this system: the record is damaged.
  for (int32_t k = 0; k < count && pos >= 0; ++k)
  {
    double value = 0.0;
    pos = chunk.Get(&value, pos);
    if (pos < 0 || k >= kNumParams) continue;
    if (!std::isfinite(value)) return std::nullopt;
    record.values[static_cast<size_t>(record.valueCount++)] = value;
  }
  // The record ends with the host-bypass word, which the framework reads.
  int32_t bypass = 0;
  if (pos < 0 || chunk.Get(&bypass, pos) < 0) return std::nullopt;
  record.endPos = pos;
  return record;
}

std::pair<int, int> KestrovanMixer::ClosedEditorWindowSize(int32_t width, int32_t height) const
{
  int w = static_cast<int>(lroundf(static_cast<float>(width) * mScreenScale));
  int h = static_cast<int>(lroundf(static_cast<float>(height) * mScreenScale));
  ConstrainEditorSize(w, h, mScreenScale);
  return {w, h};
}

void KestrovanMixer::ApplyStateRecord(const StateRecord& record, bool forPreset)
{
  int32_t width = record.width;
  int32_t height = record.height;
  const bool factoryPreset = mApplyingFactoryPreset.load();
  if (!factoryPreset)
  {
    const int32_t index = AccentIndexInTable(record.accent);
    if (mAccentIndex.exchange(index) != index) mAccentChanged.store(true);
  }
  if (width > 0 && height > 0 &&
      std::fabs(static_cast<float>(width) / static_cast<float>(height) - kEditorAspect) > 0.01f)
  {
    width = kEditorWidth;
    height = kEditorHeight;
  }
  if (!factoryPreset)
  {
    mChunkEditorWidth = width;
    mChunkEditorHeight = height;
  }
  if (!GetUI() && width > 0 && height > 0)
    std::tie(mEditorWidth, mEditorHeight) = ClosedEditorWindowSize(width, height);

  // Each parameter is written once, with its final value, so the audio thread never sees a default
  // standing in for a value that follows; a preset never writes the parameters it keeps.
  for (int i = 0; i < kNumParams; ++i)
  {
    if (forPreset && IsKeptByPresets(i)) continue;
    IParam* param = GetParam(i);
    const double value = i < record.valueCount ? record.values[static_cast<size_t>(i)] : param->GetDefault();
    param->mValue.exchange(param->Constrain(value));
  }
  SetCurrentPreset(record.name, record.factory);
  RestartPresetTracking(record.modified);

  for (int i = 0; i < kNumParams; ++i)
  {
    OnParamChange(i, kPresetRecall, -1);
    OnParamChangeUI(i, kPresetRecall);
  }
}

} // namespace kestrovanmixer::plugin
