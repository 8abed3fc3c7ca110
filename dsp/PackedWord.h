#pragma once
// Two 32-bit halves in one 64-bit word, so that values that belong together cross threads in one
// atomic word; a float travels as its bits. Inline: readers unpack every member at every tick.

#include <bit>
#include <cstdint>

namespace kestrovanmixer::dsp
{

inline uint64_t PackWord(uint32_t low, uint32_t high) noexcept
{
  return uint64_t{low} | uint64_t{high} << 32;
}
inline uint64_t PackWord(float low, uint32_t high) noexcept
{
  return PackWord(std::bit_cast<uint32_t>(low), high);
}
inline uint64_t PackWord(uint32_t low, float high) noexcept
{
  return PackWord(low, std::bit_cast<uint32_t>(high));
}
inline uint64_t PackWord(float low, float high) noexcept
{
  return PackWord(std::bit_cast<uint32_t>(low), std::bit_cast<uint32_t>(high));
}

inline uint32_t LowHalf(uint64_t word) noexcept
{
  return static_cast<uint32_t>(word);
}
inline uint32_t HighHalf(uint64_t word) noexcept
{
  return static_cast<uint32_t>(word >> 32);
}
inline float LowFloat(uint64_t word) noexcept
{
  return std::bit_cast<float>(LowHalf(word));
}
inline float HighFloat(uint64_t word) noexcept
{
  return std::bit_cast<float>(HighHalf(word));
}

} // namespace kestrovanmixer::dsp
