#include "dsp/AutomixCore.h"
#include "dsp/GroupTable.h"
#include "dsp/TrackLabel.h"

#include "AutomixTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kestrovanmixer::dsp;

namespace
{

// Every field of the payload derives from one counter and from the slot and generation it was
// written under, so a reader can tell a torn copy or a block of another owner.
MemberState Payload(uint64_t k, int slot, uint32_t generation)
{
  MemberState m;
  m.published = true;
  m.active = (k & 1) != 0;
  m.priority = (k & 2) != 0;
  m.group = static_cast<int32_t>(k % 4);
  m.levelDb = static_cast<float>(k % 65536);
  m.floorDb = -static_cast<float>(k % 65536);
  m.weightDb = static_cast<float>(k % 25);
  m.leadershipRequest = k * 3;
  m.tick = k;
  m.projectKey = (uint64_t{generation} << 32) | static_cast<uint64_t>(slot);
  m.range = static_cast<float>(k % 31);
  m.settingsRevision = k + 7;
  m.ride = static_cast<float>(k % 13);
  m.target = -static_cast<float>(k % 61);
  m.gainDb = static_cast<float>(k % 256);
  return m;
}

bool IsWhole(const MemberState& m, int slot, uint32_t generation)
{
  const uint64_t k = m.tick;
  MemberState expected = Payload(k, slot, generation);
  return std::memcmp(PackMemberState(m, 0).data(), PackMemberState(expected, 0).data(),
                     sizeof(AudioBlockWords)) == 0;
}

std::string LabelFor(uint32_t k)
{
  return "label-" + std::to_string(k);
}

} // namespace

TEST(GroupTableThreads, ReadersNeverAcceptATornOrForeignBlock)
{
  auto table = std::make_unique<GroupTable>();
  constexpr int kWriters = 3;
  constexpr int kReaderPasses = 3000;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<uint64_t> accepted{0};
  std::vector<std::thread> threads;

  // Steady owners: audio and label blocks from two threads each, as an instance's audio and
  // user-interface threads would.
  for (int w = 0; w < kWriters; ++w)
  {
    const int slot = table->ClaimSlot();
    const uint32_t generation = table->slots[slot].claim.load() >> 1;
    threads.emplace_back(
        [&, slot, generation]
        {
          for (uint64_t k = 1; !done.load(std::memory_order_relaxed); ++k)
            table->slots[slot].WriteAudioBlock(Payload(k, slot, generation));
        });
    threads.emplace_back(
        [&, slot]
        {
          std::string key;
          for (uint32_t k = 1; !done.load(std::memory_order_relaxed); k = k % 65535 + 1)
            PublishTrackLabel(*table, slot, LabelFor(k),
                              TrackColour{true, 0, static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k)},
                              key);
        });
  }
  // An owner that keeps leaving and coming back under a new generation.
  threads.emplace_back(
      [&]
      {
        while (!done.load(std::memory_order_relaxed))
        {
          const int slot = table->ClaimSlot();
          const uint32_t generation = table->slots[slot].claim.load() >> 1;
          for (uint64_t k = 1; k <= 5; ++k)
            table->slots[slot].WriteAudioBlock(Payload(k, slot, generation));
          table->ReleaseSlot(slot);
        }
      });

  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r)
    readers.emplace_back(
        [&]
        {
          for (int pass = 0; pass < kReaderPasses; ++pass)
            for (int slot = 0; slot < kGroupSlots; ++slot)
            {
              MemberState m;
              uint32_t generation = 0;
              if (table->ReadMemberState(slot, m, generation))
              {
                accepted.fetch_add(1, std::memory_order_relaxed);
                if (!IsWhole(m, slot, generation)) torn.fetch_add(1);
              }
              TrackLabelBlock label;
              if (table->slots[slot].ReadLabelBlock(generation, label))
              {
                const uint32_t k = label.colour & 0xffffu;
                if (k != 0 && std::string(label.name.data()) != LabelFor(k)) torn.fetch_add(1);
              }
            }
        });

  for (auto& t : readers)
    t.join();
  done.store(true, std::memory_order_relaxed);
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(accepted.load(), 0u);
}

TEST(GroupTableThreads, CoresOnTheirOwnThreadsShareOneTable)
{
  // Four instances, each processing on its own thread as a host would run them.
  GroupTable table;
  constexpr int kMembers = 4;
  std::vector<std::unique_ptr<fixtures::Member>> members;
  for (int i = 0; i < kMembers; ++i)
    members.push_back(std::make_unique<fixtures::Member>(table, 48000, 1 + i % 2, 10 + i));
  std::vector<int> mostSeen(kMembers, 0);
  // A thread may run its blocks before another one starts (one core, a slow thread start): each
  // goes on processing until every member has run its blocks, so all of them overlap.
  std::atomic<int> finished{0}, notFinite{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kMembers; ++i)
    threads.emplace_back(
        [&, i]
        {
          fixtures::Member& m = *members[i];
          for (int block = 0; block < 1500 || finished.load() < kMembers; ++block)
          {
            if (block == 1500) finished.fetch_add(1);
            const double level = block < 300 ? -70.0 : (i == block / 300 % kMembers ? -20.0 : -40.0);
            m.Run(64, level);
            mostSeen[i] = std::max(mostSeen[i], m.core->share.memberCount);
            for (const auto& channel : m.buffers)
              for (double x : channel)
                notFinite.fetch_add(std::isfinite(x) ? 0 : 1, std::memory_order_relaxed);
          }
        });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(notFinite.load(), 0);
  for (int i = 0; i < kMembers; ++i)
  {
    EXPECT_GE(mostSeen[i], 2) << "member " << i << " saw others";
    EXPECT_TRUE(std::isfinite(members[i]->core->gainDb));
  }
}
