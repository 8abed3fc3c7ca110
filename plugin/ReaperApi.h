#pragma once
// The REAPER functions this plug-in fetches through IReaperHostApplication::getReaperApi, with the
// shapes REAPER gives them. MediaTrack is REAPER's opaque track.

class MediaTrack;

namespace reaper
{
using GetSetMediaTrackInfo_String = bool (*)(MediaTrack* track, const char* key, char* buffer,
                                             bool setNewValue);
using GetMediaTrackInfo_Value = double (*)(MediaTrack* track, const char* key);
using ColorFromNative = void (*)(int color, int* red, int* green, int* blue);
using SetMediaTrackInfo_Value = bool (*)(MediaTrack* track, const char* key, double value);
using GetSetMediaTrackInfo = void* (*)(MediaTrack* track, const char* key, void* setNewValue);
} // namespace reaper
