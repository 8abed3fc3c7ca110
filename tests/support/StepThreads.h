#pragma once
// Members processing at once, each on a thread of its own, kept in step block by block as a host's
// engine keeps its audio threads: no member starts block b + 1 before every member has finished b.
// A mutex with a condition variable, not std::barrier: the same code has to run in Wine builds.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport
{

class StepBarrier
{
public:
  explicit StepBarrier(int parties) : count(parties) {}

  void ArriveAndWait()
  {
    std::unique_lock<std::mutex> lock(mutex);
    const uint64_t round = generation;
    if (++arrived == count)
    {
      arrived = 0;
      ++generation;
      changed.notify_all();
      return;
    }
    changed.wait(lock, [&] { return generation != round; });
  }

private:
  std::mutex mutex;
  std::condition_variable changed;
  const int count;
  int arrived = 0;
  uint64_t generation = 0;
};

// step(member, block) for every block on one thread per member, in step. between(block) runs on the
// calling thread (the host's user-interface thread) once every member has finished that block, while
// the members already go on with the next one; with `lockStep`, they wait for it to return, so that
// what it does reaches every member at the same block.
template <typename Step, typename Between>
void RunInStep(int members, int blocks, Step step, Between between, bool lockStep = false)
{
  StepBarrier barrier(members + 1);
  std::vector<std::thread> threads;
  for (int m = 0; m < members; ++m)
    threads.emplace_back(
        [&, m]
        {
          for (int b = 0; b < blocks; ++b)
          {
            step(m, b);
            barrier.ArriveAndWait();
            if (lockStep) barrier.ArriveAndWait();
          }
        });
  for (int b = 0; b < blocks; ++b)
  {
    barrier.ArriveAndWait();
    between(b);
    if (lockStep) barrier.ArriveAndWait();
  }
  for (std::thread& t : threads)
    t.join();
}

} // namespace testsupport
