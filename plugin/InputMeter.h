#pragma once
// The input meter's feed: the audio thread queues its peak and average records for the editor's
// control with this tag, and the editor gives its level meter the same tag.

namespace kestrovanmixer::plugin
{

inline constexpr int kInputMeterTag = 2;

} // namespace kestrovanmixer::plugin
