// Loading, saving and deleting presets, the current preset, and the tracking of its changes.

#include "plugin/PresetCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <span>

#include "framework/iplug/AppSupportPath.h"
#include "plugin/EditorSize.h"
#include "plugin/KestrovanMixer.h"
#include "services/FileUtil.h"
#include "services/PresetFolder.h"

using iplug::IByteChunk;
using kestrovanmixer::services::PresetEntry;
namespace fs = std::filesystem;

namespace kestrovanmixer::plugin
{

namespace
{

const std::string kLoadCaption = "Load preset";
const std::string kSaveCaption = "Save preset";
const std::string kDeleteCaption = "Delete preset";
const std::string kCouldNotLoad = "Could not load the preset: ";
const std::string kCouldNotSave = "Could not save the preset: ";
const std::string kCouldNotDelete = "Could not delete the preset: ";

// The user preset folder, or nothing when the user's data folder is unknown.
std::optional<fs::path> UserPresetFolderPath()
{
  iplug::WDL_String dataFolder;
  iplug::AppSupportPath(dataFolder, false);
  return kestrovanmixer::services::UserPresetFolder(kPresetDescriptor, dataFolder.Str());
}

// Anything at the path, links followed; a status that cannot be read counts as nothing there.
bool PathIsTaken(const fs::path& path)
{
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  return !ec && fs::exists(status);
}

bool HoldsStateRecordMagic(const std::vector<uint8_t>& state)
{
  int32_t magic = 0;
  if (state.size() < sizeof magic) return false;
  std::memcpy(&magic, state.data(), sizeof magic);
  return magic == kStateChunkMagic;
}

// Runs a command and reports a standard exception that leaves it; the command reports its own
// failures itself.
template <typename Command>
void ReportingExceptions(const KestrovanMixer& plug, const std::string& caption, const std::string& prefix,
                         Command command)
{
  try
  {
    command();
  }
  catch (const std::exception& e)
  {
    plug.ShowPresetMessage(caption, prefix + e.what());
  }
}

std::optional<PresetEntry> FindUserPreset(const KestrovanMixer& plug, const std::string& name)
{
  std::vector<PresetEntry> presets = plug.ListUserPresets();
  const auto found = std::find_if(presets.begin(), presets.end(),
                                  [&](const PresetEntry& entry) { return entry.name == name; });
  if (found == presets.end()) return std::nullopt;
  return std::move(*found);
}

} // namespace

// Raises the apply flags for its lifetime and lowers them on every way out, an exception included:
// outside a load both must be false. Each flag stands alone, so relaxed order is enough.
class KestrovanMixer::PresetApplyFlags
{
public:
  PresetApplyFlags(KestrovanMixer& plug, bool isFactory) : mPlug(plug)
  {
    mPlug.mApplyingPreset.store(true, std::memory_order_relaxed);
    mPlug.mApplyingFactoryPreset.store(isFactory, std::memory_order_relaxed);
  }
  ~PresetApplyFlags()
  {
    mPlug.mApplyingFactoryPreset.store(false, std::memory_order_relaxed);
    mPlug.mApplyingPreset.store(false, std::memory_order_relaxed);
  }
  PresetApplyFlags(const PresetApplyFlags&) = delete;
  PresetApplyFlags& operator=(const PresetApplyFlags&) = delete;

private:
  KestrovanMixer& mPlug;
};

// Current preset and messages ----------------------------------------------------------------

std::string KestrovanMixer::CurrentPresetName() const
{
  std::lock_guard<std::mutex> lock(mPresetMutex);
  return mCurrentPresetName;
}

void KestrovanMixer::SetCurrentPreset(const std::string& name, bool isFactory)
{
  std::lock_guard<std::mutex> lock(mPresetMutex);
  mCurrentPresetName = name;
  mCurrentPresetIsFactory = isFactory;
}

void KestrovanMixer::RestartPresetTracking(bool modifiedCarried)
{
  mPresetModifiedCarried = modifiedCarried;
  mPresetSnapshot.clear();
  mPresetModified = false;
  mTakePresetSnapshot.store(true, std::memory_order_release);
}

void KestrovanMixer::ShowPresetMessage(const std::string& caption, const std::string& text) const
{
  if (mPresetMessages) mPresetMessages->ShowMessage(caption, text);
}

// List, load, delete -------------------------------------------------------------------------

std::vector<PresetEntry> KestrovanMixer::ListUserPresets() const
{
  try
  {
    if (const std::optional<fs::path> folder = UserPresetFolderPath())
      return kestrovanmixer::services::ScanPresetFolder(kPresetDescriptor, *folder);
  }
  catch (const std::exception&)
  {
    // A folder that cannot be stepped through lists nothing; the user sees an empty menu.
  }
  return {};
}

void KestrovanMixer::ApplyPreset(const PresetEntry& entry, bool isFactory)
{
  if (!HoldsStateRecordMagic(entry.state))
  {
    ShowPresetMessage(kLoadCaption, kCouldNotLoad + "it does not hold a Kestrovan-mixer state.");
    return;
  }
  // The whole record is read and checked before anything is applied, so a damaged preset changes
  // nothing. Presets come from files of at most 1 MiB; a larger state is not one of ours.
  std::optional<StateRecord> record;
  if (entry.state.size() <= kestrovanmixer::services::kMaxPresetFileBytes)
  {
    IByteChunk chunk;
    if (!chunk.PutBytes(entry.state.data(), static_cast<int>(entry.state.size()))) throw std::bad_alloc();
    record = ReadStateRecord(chunk, 0);
  }
  if (!record)
  {
    ShowPresetMessage(kLoadCaption, kCouldNotLoad + "its state is damaged.");
    return;
  }
  {
    const PresetApplyFlags applying(*this, isFactory);
    ApplyStateRecord(*record, true);
  }

  // The host hears of every parameter the preset set, as edits; the kept ones did not change.
  for (int i = 0; i < kNumParams; ++i)
    if (!IsKeptByPresets(i)) BeginInformHostOfParamChange(i);
  for (int i = 0; i < kNumParams; ++i)
    if (!IsKeptByPresets(i)) SendParameterValueFromUI(i, GetParam(i)->ToNormalized(GetParam(i)->Value()));
  for (int i = 0; i < kNumParams; ++i)
    if (!IsKeptByPresets(i)) EndInformHostOfParamChange(i);
  SendCurrentParamValuesFromDelegate();

  // A user preset brings the window size it was saved with (the state reader took it).
  if (!isFactory && mChunkEditorWidth > 0)
  {
    const float wanted =
        static_cast<float>(mChunkEditorWidth) / static_cast<float>(kestrovanmixer::plugin::kEditorWidth);
    if (std::fabs(wanted - GetWindowScale()) > 0.01f) SetEditorScale(wanted);
  }

  // The record's own name and flags give way to the preset that was applied, unmodified.
  SetCurrentPreset(entry.name, isFactory);
  RestartPresetTracking(false);
}

void KestrovanMixer::LoadUserPreset(const PresetEntry& entry)
{
  ReportingExceptions(*this, kLoadCaption, kCouldNotLoad, [&] { DoLoadUserPreset(entry); });
}

void KestrovanMixer::DoLoadUserPreset(const PresetEntry& entry)
{
  // The file as it is now: it may have changed since the list was read.
  PresetEntry fresh;
  std::string error;
  if (kestrovanmixer::services::ReadPresetFile(kPresetDescriptor, entry.path, fresh, error))
    ApplyPreset(fresh, false);
  else
    ShowPresetMessage(kLoadCaption, kCouldNotLoad + error);
}

void KestrovanMixer::LoadFactoryPreset(const std::string& name)
{
  ReportingExceptions(*this, kLoadCaption, kCouldNotLoad,
                      [&]
                      {
                        const std::vector<PresetEntry>& presets = FactoryPresets();
                        const auto found = std::find_if(presets.begin(), presets.end(),
                                                        [&](const PresetEntry& e) { return e.name == name; });
                        if (found != presets.end()) ApplyPreset(*found, true);
                      });
}

void KestrovanMixer::DeleteUserPreset(const PresetEntry& entry)
{
  ReportingExceptions(*this, kDeleteCaption, kCouldNotDelete, [&] { DoDeleteUserPreset(entry); });
}

void KestrovanMixer::DoDeleteUserPreset(const PresetEntry& entry)
{
  std::string error;
  if (!kestrovanmixer::services::RemoveFile(entry.path, error))
    ShowPresetMessage(kDeleteCaption, kCouldNotDelete + error);
}

// Save ---------------------------------------------------------------------------------------

void KestrovanMixer::SaveUserPreset(const std::string& name, bool ask)
{
  ReportingExceptions(*this, kSaveCaption, kCouldNotSave, [&] { DoSaveUserPreset(name, ask); });
}

void KestrovanMixer::DoSaveUserPreset(const std::string& name, bool ask)
{
  const std::string cleanName = kestrovanmixer::services::CleanPresetName(name);
  if (cleanName.empty()) return;

  const std::optional<fs::path> folder = UserPresetFolderPath();
  if (!folder)
  {
    ShowPresetMessage(kSaveCaption, kCouldNotSave + "the user data folder is not known");
    return;
  }
  if (ask)
  {
    // The save goes on from the answer, without asking again. With the editor closed there is nobody
    // to ask, and nothing is replaced unasked. With no file left for the name there is nothing to
    // replace: the writer refuses the save.
    const std::optional<fs::path> path =
        kestrovanmixer::services::PresetSavePath(kPresetDescriptor, *folder, cleanName);
    if (path && PathIsTaken(*path))
    {
      if (mPresetMessages)
        mPresetMessages->AskYesNo(kSaveCaption,
                                  "A preset named \"" + cleanName + "\" already exists. Replace it?",
                                  [this, cleanName] { SaveUserPreset(cleanName, false); });
      return;
    }
  }

  // The new name and flags go first so that the state written carries them.
  std::string previousName;
  bool previousFactory = false;
  {
    std::lock_guard<std::mutex> lock(mPresetMutex);
    previousName = mCurrentPresetName;
    previousFactory = mCurrentPresetIsFactory;
  }
  const bool wasModified = mPresetModified || mPresetModifiedCarried;
  SetCurrentPreset(cleanName, false);
  RestartPresetTracking(false);
  // A failed save, an exception included, leaves the previous preset current as it was.
  const auto restorePrevious = [&]
  {
    SetCurrentPreset(previousName, previousFactory);
    RestartPresetTracking(wasModified);
  };

  std::string error;
  bool saved = false;
  try
  {
    IByteChunk chunk;
    saved = SerializeState(chunk) &&
            kestrovanmixer::services::WritePresetFile(
                kPresetDescriptor, *folder, cleanName,
                std::span<const uint8_t>(chunk.GetData(), static_cast<size_t>(chunk.Size())), error);
  }
  catch (...)
  {
    restorePrevious();
    throw;
  }
  if (!saved)
  {
    restorePrevious();
    ShowPresetMessage(kSaveCaption, kCouldNotSave + (error.empty() ? "the state could not be taken" : error));
  }
}

// Idle steps ---------------------------------------------------------------------------------

void KestrovanMixer::RunDeferredPresetSave()
{
  if (!mDeferredSaveName) return;
  const std::string name = std::move(*mDeferredSaveName);
  mDeferredSaveName.reset();
  SaveUserPreset(name, true);
}

std::vector<double> KestrovanMixer::PresetParamSnapshot() const
{
  std::vector<double> values;
  values.reserve(kNumParams);
  for (int i = 0; i < kNumParams; ++i)
    if (!IsKeptByPresets(i)) values.push_back(GetParam(i)->Value());
  return values;
}

void KestrovanMixer::UpdatePresetModified()
{
  if (mTakePresetSnapshot.exchange(false, std::memory_order_acq_rel))
  {
    mPresetSnapshot = PresetParamSnapshot();
    mPresetModified = mPresetModifiedCarried;
    mPresetModifiedCarried = false;
    return;
  }
  // Once modified, the preset stays so until the next snapshot, even when the values come back.
  if (mPresetModified || CurrentPresetName().empty()) return;
  const std::vector<double> now = PresetParamSnapshot();
  if (mPresetSnapshot.size() != now.size()) return;
  for (size_t i = 0; i < now.size(); ++i)
  {
    // One millionth of the present value, and never less than one millionth.
    if (std::fabs(now[i] - mPresetSnapshot[i]) > std::max(std::fabs(now[i]), 1.0) * 0.000001)
    {
      mPresetModified = true;
      return;
    }
  }
}

// The preset bar's callbacks -----------------------------------------------------------------

const std::vector<PresetEntry>& FactoryPresets()
{
  static const std::vector<PresetEntry> presets;
  return presets;
}

std::vector<std::string> FactoryPresetNames()
{
  std::vector<std::string> names;
  for (const PresetEntry& entry : FactoryPresets())
    names.push_back(entry.name);
  return names;
}

std::vector<std::string> ListUserPresetNames(const KestrovanMixer& plug)
{
  std::vector<std::string> names;
  for (const PresetEntry& entry : plug.ListUserPresets())
    names.push_back(entry.name);
  return names;
}

void LoadUserPresetByName(KestrovanMixer& plug, const std::string& name)
{
  if (const std::optional<PresetEntry> entry = FindUserPreset(plug, name)) plug.LoadUserPreset(*entry);
}

void DeletePresetByName(KestrovanMixer& plug, const std::string& name)
{
  if (const std::optional<PresetEntry> entry = FindUserPreset(plug, name)) plug.DeleteUserPreset(*entry);
}

void SavePresetAs(KestrovanMixer& plug, const std::string& name)
{
  // Compared and looked up as it will be kept.
  const std::string cleanName = kestrovanmixer::services::CleanPresetName(name);
  if (cleanName == plug.CurrentPresetName() && !plug.IsCurrentPresetFactory())
  {
    plug.SaveUserPreset(cleanName, false);
    return;
  }
  bool taken = false;
  try
  {
    if (const std::optional<fs::path> folder = UserPresetFolderPath())
    {
      const std::optional<fs::path> path =
          kestrovanmixer::services::PresetSavePath(kPresetDescriptor, *folder, cleanName);
      taken = path && PathIsTaken(*path);
    }
  }
  catch (const std::exception&)
  {
    // A name that gives no path: the save itself meets the same error and reports it.
  }
  if (taken)
    plug.DeferPresetSave(cleanName);
  else
    plug.SaveUserPreset(cleanName, false);
}

} // namespace kestrovanmixer::plugin
