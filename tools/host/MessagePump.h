#pragma once
// The Windows host's user-interface thread: the calling thread's message queue, pumped on demand so
// that tests step the plug-in's timers (which Windows delivers as WM_TIMER messages).

namespace kmhost
{

// The period of the plug-in's idle timer, which the host's steps wait for.
inline constexpr int kIdlePeriodMs = 20;

// Waits periodMs and a little more, so that every timer of this thread with that period or a shorter
// one is due, then dispatches every queued message, each timer's WM_TIMER at most once. Returns the
// number of WM_TIMER messages dispatched.
int PumpMessagesForOnePeriod(int periodMs);

} // namespace kmhost
