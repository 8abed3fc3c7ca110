#pragma once
// The editor's size. It is laid out on a fixed logical area; its window is that area times the draw
// scale times the screen scale (the platform's window scale, 2 on a display set to 200 %). A resize
// changes only the draw scale, held to these rules. User-interface thread.

namespace kestrovanmixer::plugin
{

inline constexpr int kEditorWidth = 542;
inline constexpr int kEditorHeight = 428;
inline constexpr float kEditorAspect = static_cast<float>(kEditorWidth) / static_cast<float>(kEditorHeight);
// The window's limits, in window pixels. The smallest is not multiplied by the screen scale; the
// largest is, when that scale is above 1.
inline constexpr int kMinWindowWidth = 407;
inline constexpr int kMinWindowHeight = 321;
inline constexpr int kMaxWindowWidth = 1084;
inline constexpr int kMaxWindowHeight = 856;

// Holds a proposed window size to the limits at the screen scale and to the aspect ratio; true when
// the size passed unchanged.
bool ConstrainEditorSize(int& width, int& height, float screenScale);

// The draw scale at which the logical area fills a window of this size at the screen scale.
float DrawScaleForWindow(int width, int height, float screenScale);

} // namespace kestrovanmixer::plugin
