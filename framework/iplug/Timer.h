#pragma once
// Timers for the idle tick.
//
// Timer calls back on a thread of its own every period until it is stopped: the idle tick of a Linux
// host that offers no run loop. The callback is responsible for serialising itself with the plug-in's
// other user-interface entry points. A mutex and a condition variable rather than the C++20 wait
// primitives, which are not reliable on every platform this code builds for.
//
// MessageQueueTimer (Windows) calls back on the thread that started it, from that thread's message
// queue: the host's user-interface thread, which pumps messages, runs the tick between its other work.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace iplug
{

class Timer
{
public:
  // Starts at once; the first call comes one period later.
  Timer(std::function<void()> callback, int periodMs);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Any thread but the timer's own. Returns when no callback runs or will run.
  void Stop();

  // Whether the calling thread is this timer's own: no thread of the host's, so nothing there may call
  // the host. Any thread.
  bool OnOwnThread() const noexcept;

private:
  void Run();

  std::function<void()> mCallback;
  std::chrono::milliseconds mPeriod;
  std::mutex mMutex;
  std::condition_variable mWake;
  bool mStopping = false;
  // Set by the thread itself before its first callback: a thread that reads another id is not it.
  std::atomic<std::thread::id> mThreadId{};
  std::thread mThread;
};

#if defined(_WIN32)
class MessageQueueTimer
{
public:
  // Starts on the calling thread; the first call comes one period later, when the thread pumps its
  // messages. Throws std::runtime_error when the system gives no timer.
  MessageQueueTimer(std::function<void()> callback, int periodMs);
  ~MessageQueueTimer();
  MessageQueueTimer(const MessageQueueTimer&) = delete;
  MessageQueueTimer& operator=(const MessageQueueTimer&) = delete;

  // Any thread; returns when no callback runs or will run. From another thread it waits until the
  // owning thread next pumps its messages (at once when that thread has ended), so the owning thread
  // must not be waiting for the caller. May be called from the callback itself.
  void Stop();

private:
  std::function<void()> mCallback;
  std::atomic<void*> mWindow{nullptr}; // the message-only window that receives the timer's messages
};
#endif

} // namespace iplug
