#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrovanmixer::dsp
{

// The tone detector's 2048-point frame transform and the tables it needs: the symmetric Hann window, the
// bit-reversal order and the twiddles of every radix-2 stage. The tables are built once per process and
// shared by every detector; the work arrays live on the caller's stack.
struct FrameFft
{
  static constexpr std::size_t kSize = 2048;

  // A frame's work arrays.
  struct Buffers
  {
    alignas(16) std::array<float, kSize> re;
    alignas(16) std::array<float, kSize> im;
  };

  // window[i] = 0.5 - 0.5 cos(2 pi i / 2047): its first and last points are 0.
  std::array<float, kSize> window{};
  // i with its 11 bits in reverse order.
  std::array<std::uint16_t, kSize> bitReverse{};
  // cos and sin of -2 pi j / 2048 for the stage that combines pairs `half` apart at entries half + k,
  // j = k * 1024 / half (entry 0 unused).
  alignas(16) std::array<float, kSize> twiddleRe{};
  alignas(16) std::array<float, kSize> twiddleIm{};

  // The tables, built on the first call (which the detector's constructor makes, off the audio thread).
  static const FrameFft& Shared();

  // Radix-2 decimation in time, in place on data in bit-reversed order, unscaled:
  //   X[k] = sum x[n] e^(-2 pi i n k / 2048)
  // Stages combine pairs 1, 2, 4 ... 1024 apart; in each, with the upper element a, the lower b and the
  // stage's twiddle w, t = w b, a becomes a + t and b becomes a - t. Four butterflies go at once, each with
  // exactly the operations of one alone, so the result is the same to the bit. Audio thread, wait-free.
  // The last stage computes bins 0 to lastBin (below 1024) only; the others it leaves undefined.
  void Transform(Buffers& data, std::size_t lastBin) const noexcept;

private:
  FrameFft();
};

} // namespace kestrovanmixer::dsp
