#pragma once
// Two processes saving one preset at once, and a third reading it: the state each saver writes, the
// test of a state read back, and the saver program's name and arguments.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace saverace
{

inline constexpr char kSaverProgram[] = "km_preset_saver";

// What saver `writer` ('A', 'B', ...) writes in a round: its letter, the round, then bytes that follow
// from both. Each writer's states have a length of their own, so a file cut short, or mixed from two
// writers or two rounds, never reads as a whole state.
inline std::vector<std::uint8_t> State(char writer, std::uint32_t round)
{
  std::vector<std::uint8_t> state(2000 + 700 * static_cast<std::size_t>(writer - 'A'));
  state[0] = static_cast<std::uint8_t>(writer);
  for (std::size_t i = 1; i < state.size(); ++i)
    state[i] = static_cast<std::uint8_t>(i < 5 ? round >> (8 * (i - 1)) : round * 7 + i * 13 + state[0]);
  return state;
}

// The writer of a whole state; nothing for any other bytes.
inline std::optional<char> WholeStateWriter(const std::vector<std::uint8_t>& state)
{
  if (state.size() < 5 || state[0] < 'A' || state[0] > 'Z') return std::nullopt;
  const std::uint32_t round =
      state[1] | state[2] << 8 | state[3] << 16 | static_cast<std::uint32_t>(state[4]) << 24;
  const char writer = static_cast<char>(state[0]);
  if (state != State(writer, round)) return std::nullopt;
  return writer;
}

} // namespace saverace
