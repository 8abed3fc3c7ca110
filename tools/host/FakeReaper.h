#pragma once
// A stand-in for REAPER as a plug-in sees it: tracks with a name, a number, a colour, performance flags
// and a project, and the five track functions the plug-in asks for by name. Every call is counted by
// function and key, on the track it concerns.

#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "tools/host/CallLog.h"

namespace kmhost
{

// The function names getReaperApi hands out.
inline constexpr std::string_view kGetSetMediaTrackInfo_String = "GetSetMediaTrackInfo_String";
inline constexpr std::string_view kGetMediaTrackInfo_Value = "GetMediaTrackInfo_Value";
inline constexpr std::string_view kColorFromNative = "ColorFromNative";
inline constexpr std::string_view kSetMediaTrackInfo_Value = "SetMediaTrackInfo_Value";
inline constexpr std::string_view kGetSetMediaTrackInfo = "GetSetMediaTrackInfo";

// REAPER's native colour of red, green and blue (0x00BBGGRR, as on Windows), and the flag that marks a
// track colour as set.
constexpr int NativeColor(int red, int green, int blue)
{
  return red | (green << 8) | (blue << 16);
}
inline constexpr int kCustomColorFlag = 0x1000000;

// One track. The plug-in receives its address as REAPER's MediaTrack*. Any thread.
class ReaperTrack
{
public:
  void SetName(std::string name);
  // IP_TRACKNUMBER: 1 for the first track, 0 when not found, -1 for the master track.
  void SetNumber(int number);
  // I_CUSTOMCOLOR as REAPER stores it: NativeColor() with kCustomColorFlag, or 0 for no colour.
  void SetCustomColor(int nativeWithFlag);
  void SetColor(int red, int green, int blue)
  {
    SetCustomColor(kCustomColorFlag | NativeColor(red, green, blue));
  }
  void SetPerfFlags(int flags);
  void SetProject(void* project);
  // Makes reading "P_NAME" fail, as for a track REAPER no longer knows.
  void SetNameReadFails(bool fails);

  std::string Name() const;
  int PerfFlags() const;
  int CustomColor() const;
  void* Project() const;
  // The calls the plug-in made on this track.
  const CallLog& Calls() const { return log; }

  // The REAPER function bodies, called through the function pointers FakeReaper hands out.
  bool GetSetInfoString(const char* key, char* buffer, bool set);
  double GetInfoValue(const char* key);
  bool SetInfoValue(const char* key, double value);
  void* GetSetInfo(const char* key, void* value);

private:
  mutable std::mutex mutex;
  std::string name;
  int number = 1;
  int customColor = 0;
  int perfFlags = 0;
  void* project = nullptr;
  bool nameReadFails = false;
  CallLog log;
};

// REAPER itself: one per process at a time, since ColorFromNative and calls with a null track reach
// it through no track.
class FakeReaper
{
public:
  FakeReaper(); // throws std::logic_error while another FakeReaper exists
  ~FakeReaper();
  FakeReaper(const FakeReaper&) = delete;
  FakeReaper& operator=(const FakeReaper&) = delete;

  // A new track, numbered after the others, in the default project. The address stays valid for the
  // life of the FakeReaper.
  ReaperTrack& AddTrack(std::string name = {});
  // The project every new track starts in.
  void* DefaultProject() { return &defaultProject; }

  // getReaperApi answers null for a withheld function.
  void Withhold(std::string_view function);
  // The function pointer of that name as getReaperApi hands it out, or null.
  void* Function(std::string_view name) const;

  // Calls summed over every track and the calls without one (ColorFromNative, a null track).
  int Calls(std::string_view function) const;
  int Calls(std::string_view function, std::string_view key) const;
  const CallLog& TracklessCalls() const { return trackless; }

  // The FakeReaper of this process, or null. Used by the function bodies.
  static FakeReaper* Current();
  void RecordTrackless(std::string_view function, std::string_view key = {})
  {
    trackless.Record(function, key);
  }

private:
  mutable std::mutex mutex;
  std::deque<ReaperTrack> tracks;
  std::set<std::string, std::less<>> withheld;
  CallLog trackless;
  char defaultProject = 0;
};

} // namespace kmhost
