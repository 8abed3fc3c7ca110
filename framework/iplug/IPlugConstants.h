#pragma once
// Shared constants and small enums of the framework.

namespace iplug
{

// Where a parameter change came from.
enum EParamSource
{
  kReset,
  kHost,
  kAPI,
  kUI,
  kDelegate,
  kPresetRecall,
  kUnknown
};

inline constexpr int kNoParameter = -1;
inline constexpr int kNoTag = -1;
// Message tag of the sender queues' records (ISender::TransmitData).
inline constexpr int kUpdateMessage = 0;
// The VST3 parameter ID of the framework's host-bypass parameter.
inline constexpr unsigned kBypassParamID = 65536;
// The idle timer's period.
inline constexpr int kIdleTimerMs = 20;

} // namespace iplug
