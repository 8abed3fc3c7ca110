/*
 * Imitates the REAPER track functions a plug-in looks up by name. Function hands out pointers to
 * free functions with REAPER's C signatures, which turn the MediaTrack* back into a ReaperTrack*
 * and let the track answer and log the call. Only one FakeReaper may exist at a time, published
 * through an atomic so that a call with a null track, which has no track to log on, can still be
 * counted. Each ReaperTrack guards its fields with its own mutex, and the FakeReaper's mutex
 * guards its track list and its withheld names.
 */
#include "tools/host/FakeReaper.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

#include "tools/host/CallingThread.h"

// REAPER's opaque track, as its C functions name it: the plug-in calls them through pointers of
// exactly these types. Here a MediaTrack* is a ReaperTrack*.
class MediaTrack;

namespace kmhost
{
namespace
{

// Atomic because the plug-in's threads read it while the test constructs and destroys the
// FakeReaper.
std::atomic<FakeReaper*> current{nullptr};

bool Is(const char* key, std::string_view name)
{
  // A null key matches no name.
  return key && name == key;
}

std::string_view KeyOf(const char* key)
{
  // A null key is logged as the empty key.
  return key ? std::string_view(key) : std::string_view();
}

ReaperTrack* TrackOf(MediaTrack* track)
{
  // Valid only for pointers that were made from a ReaperTrack.
  return reinterpret_cast<ReaperTrack*>(track);
}

// The REAPER functions with their C signatures. A null track is counted on the FakeReaper and answered
// with REAPER's "nothing" value.

bool GetSetMediaTrackInfo_String(MediaTrack* track, const char* key, char* buffer, bool set)
{
  CheckCallingThread("REAPER GetSetMediaTrackInfo_String");
  if (!track)
  {
    // With no FakeReaper alive, the call goes uncounted but still answers false.
    if (FakeReaper* reaper = FakeReaper::Current())
      reaper->RecordTrackless(kGetSetMediaTrackInfo_String, KeyOf(key));
    return false;
  }
  return TrackOf(track)->GetSetInfoString(key, buffer, set);
}

double GetMediaTrackInfo_Value(MediaTrack* track, const char* key)
{
  CheckCallingThread("REAPER GetMediaTrackInfo_Value");
  if (!track)
  {
    if (FakeReaper* reaper = FakeReaper::Current())
      reaper->RecordTrackless(kGetMediaTrackInfo_Value, KeyOf(key));
    return 0.0;
  }
  return TrackOf(track)->GetInfoValue(key);
}

bool SetMediaTrackInfo_Value(MediaTrack* track, const char* key, double value)
{
  CheckCallingThread("REAPER SetMediaTrackInfo_Value");
  if (!track)
  {
    if (FakeReaper* reaper = FakeReaper::Current())
      reaper->RecordTrackless(kSetMediaTrackInfo_Value, KeyOf(key));
    return false;
  }
  return TrackOf(track)->SetInfoValue(key, value);
}

void* GetSetMediaTrackInfo(MediaTrack* track, const char* key, void* value)
{
  CheckCallingThread("REAPER GetSetMediaTrackInfo");
  if (!track)
  {
    if (FakeReaper* reaper = FakeReaper::Current())
      reaper->RecordTrackless(kGetSetMediaTrackInfo, KeyOf(key));
    return nullptr;
  }
  return TrackOf(track)->GetSetInfo(key, value);
}

void ColorFromNative(int color, int* red, int* green, int* blue)
{
  CheckCallingThread("REAPER ColorFromNative");
  if (FakeReaper* reaper = FakeReaper::Current()) reaper->RecordTrackless(kColorFromNative);
  // Red sits in the lowest byte: 0x336699 gives red 0x99, green 0x66 and blue 0x33.
  if (red) *red = color & 0xFF;
  if (green) *green = (color >> 8) & 0xFF;
  if (blue) *blue = (color >> 16) & 0xFF;
}

} // namespace

void ReaperTrack::SetName(std::string newName)
{
  const std::lock_guard lock(mutex);
  name = std::move(newName);
}

void ReaperTrack::SetNumber(int newNumber)
{
  const std::lock_guard lock(mutex);
  number = newNumber;
}

void ReaperTrack::SetCustomColor(int nativeWithFlag)
{
  const std::lock_guard lock(mutex);
  customColor = nativeWithFlag;
}

void ReaperTrack::SetPerfFlags(int flags)
{
  const std::lock_guard lock(mutex);
  perfFlags = flags;
}

void ReaperTrack::SetProject(void* newProject)
{
  const std::lock_guard lock(mutex);
  project = newProject;
}

void ReaperTrack::SetNameReadFails(bool fails)
{
  const std::lock_guard lock(mutex);
  nameReadFails = fails;
}

std::string ReaperTrack::Name() const
{
  const std::lock_guard lock(mutex);
  return name;
}

int ReaperTrack::PerfFlags() const
{
  const std::lock_guard lock(mutex);
  return perfFlags;
}

int ReaperTrack::CustomColor() const
{
  const std::lock_guard lock(mutex);
  return customColor;
}

void* ReaperTrack::Project() const
{
  const std::lock_guard lock(mutex);
  return project;
}

bool ReaperTrack::GetSetInfoString(const char* key, char* buffer, bool set)
{
  // Logged before any check, so calls with unknown keys or a null buffer are counted too.
  log.Record(kGetSetMediaTrackInfo_String, KeyOf(key));
  if (!Is(key, "P_NAME") || !buffer) return false;
  const std::lock_guard lock(mutex);
  if (set)
  {
    // Setting copies the caller's string up to its terminator.
    name.assign(buffer);
    return true;
  }
  // A failing read leaves the buffer untouched.
  if (nameReadFails) return false;
  // Like REAPER, the read knows no buffer size: the whole name and its terminator are written, so
  // a caller whose buffer is too small overflows it (AddressSanitizer tells).
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return true;
}

double ReaperTrack::GetInfoValue(const char* key)
{
  log.Record(kGetMediaTrackInfo_Value, KeyOf(key));
  const std::lock_guard lock(mutex);
  // The int fields are returned as doubles, which hold them exactly.
  if (Is(key, "I_PERFFLAGS")) return perfFlags;
  if (Is(key, "I_CUSTOMCOLOR")) return customColor;
  if (Is(key, "IP_TRACKNUMBER")) return number;
  return 0.0;
}

bool ReaperTrack::SetInfoValue(const char* key, double value)
{
  log.Record(kSetMediaTrackInfo_Value, KeyOf(key));
  const std::lock_guard lock(mutex);
  // Out-of-range values would be undefined to convert; REAPER keeps the track as it was.
  if (!(value >= -2147483648.0 && value <= 2147483647.0)) return false;
  // Only the perf flags and the custom colour can be set, so a set of IP_TRACKNUMBER returns
  // false.
  if (Is(key, "I_PERFFLAGS"))
    perfFlags = static_cast<int>(value);
  else if (Is(key, "I_CUSTOMCOLOR"))
    customColor = static_cast<int>(value);
  else
    return false;
  return true;
}

void* ReaperTrack::GetSetInfo(const char* key, void* /*value: the project cannot be set*/)
{
  log.Record(kGetSetMediaTrackInfo, KeyOf(key));
  const std::lock_guard lock(mutex);
  return Is(key, "P_PROJECT") ? project : nullptr;
}

FakeReaper::FakeReaper()
{
  FakeReaper* none = nullptr;
  // The exchange succeeds only from null, so a second construction throws and the first stays
  // current.
  if (!current.compare_exchange_strong(none, this, std::memory_order_acq_rel))
    throw std::logic_error("only one FakeReaper may exist at a time");
}

FakeReaper::~FakeReaper()
{
  current.store(nullptr, std::memory_order_release);
}

FakeReaper* FakeReaper::Current()
{
  return current.load(std::memory_order_acquire);
}

ReaperTrack& FakeReaper::AddTrack(std::string name)
{
  const std::lock_guard lock(mutex);
  ReaperTrack& track = tracks.emplace_back();
  track.SetName(std::move(name));
  // Tracks are numbered from 1 in the order they are added: the third AddTrack gives
  // IP_TRACKNUMBER 3.
  track.SetNumber(static_cast<int>(tracks.size()));
  // Every track gets the same project address.
  track.SetProject(&defaultProject);
  return track;
}

void FakeReaper::Withhold(std::string_view function)
{
  const std::lock_guard lock(mutex);
  withheld.emplace(function);
}

void* FakeReaper::Function(std::string_view name) const
{
  {
    const std::lock_guard lock(mutex);
    // A withheld name answers null, as if REAPER lacked the function, even when it is one of the
    // known names.
    if (withheld.contains(name)) return nullptr;
  }
  if (name == kGetSetMediaTrackInfo_String) return reinterpret_cast<void*>(&GetSetMediaTrackInfo_String);
  if (name == kGetMediaTrackInfo_Value) return reinterpret_cast<void*>(&GetMediaTrackInfo_Value);
  if (name == kColorFromNative) return reinterpret_cast<void*>(&ColorFromNative);
  if (name == kSetMediaTrackInfo_Value) return reinterpret_cast<void*>(&SetMediaTrackInfo_Value);
  if (name == kGetSetMediaTrackInfo) return reinterpret_cast<void*>(&GetSetMediaTrackInfo);
  // Unknown names answer null.
  return nullptr;
}

int FakeReaper::Calls(std::string_view function) const
{
  const std::lock_guard lock(mutex);
  // Sums the trackless log and each track's log, holding the FakeReaper's mutex throughout while
  // each track's log takes its own lock.
  int total = trackless.Count(function);
  for (const ReaperTrack& track : tracks)
    total += track.Calls().Count(function);
  return total;
}

int FakeReaper::Calls(std::string_view function, std::string_view key) const
{
  const std::lock_guard lock(mutex);
  int total = trackless.Count(function, key);
  for (const ReaperTrack& track : tracks)
    total += track.Calls().Count(function, key);
  return total;
}

} // namespace kmhost
