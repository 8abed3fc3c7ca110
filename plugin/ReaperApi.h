#pragma once
// The REAPER functions this plug-in fetches through IReaperHostApplication::getReaperApi, with the
// shapes REAPER gives them, and what it does with them once. MediaTrack is REAPER's opaque track.

#include <cstdint>

class MediaTrack;

namespace reaper
{
using GetSetMediaTrackInfo_String = bool (*)(MediaTrack* track, const char* key, char* buffer,
                                             bool setNewValue);
using GetMediaTrackInfo_Value = double (*)(MediaTrack* track, const char* key);
using ColorFromNative = void (*)(int color, int* red, int* green, int* blue);
using SetMediaTrackInfo_Value = bool (*)(MediaTrack* track, const char* key, double value);
using GetSetMediaTrackInfo = void* (*)(MediaTrack* track, const char* key, void* setNewValue);

// The bit of a track's "I_PERFFLAGS" that turns anticipative processing off for the track.
inline constexpr int kPerfFlagNoAnticipation = 2;
} // namespace reaper

namespace kestrovanmixer::plugin
{

// Where an instance stands with setting its track's no-anticipation flag, which it does at most once;
// it leaves kPending once and never comes back.
enum class ReaperFlagsStep : int32_t
{
  kPending = 0,  // not done yet: no track so far
  kSetHere = 1,  // this instance set the flag
  kFoundSet = 2, // the flag was set already
  kNoReaper = 3, // not REAPER, or a function it needs is missing
};

} // namespace kestrovanmixer::plugin
