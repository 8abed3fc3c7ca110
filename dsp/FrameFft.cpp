#include "dsp/FrameFft.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestrovanmixer::dsp
{
namespace
{

constexpr float kTwoPi = 6.2831855f; // 2 pi rounded to single precision
constexpr std::size_t kHalf = FrameFft::kSize / 2;

// Four single-precision lanes; each operation works lane by lane as the scalar one does.
using Float4 = float __attribute__((vector_size(16)));

Float4 Load(const float* p) noexcept
{
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store(float* p, Float4 v) noexcept
{
  std::memcpy(p, &v, sizeof v);
}

// One butterfly in each lane: t = w b, then a + t into a and a - t into b.
void Butterfly(Float4& aRe, Float4& aIm, Float4& bRe, Float4& bIm, Float4 wRe, Float4 wIm) noexcept
{
  const Float4 tRe = wRe * bRe - wIm * bIm;
  const Float4 tIm = wRe * bIm + wIm * bRe;
  bRe = aRe - tRe;
  bIm = aIm - tIm;
  aRe = aRe + tRe;
  aIm = aIm + tIm;
}

// The first two stages, whose pairs lie within four adjacent elements. Eight elements at a time are split
// into the upper elements (lanes U of the two groups of four) and the lower ones (lanes L), combined, and
// put back: the first group takes lanes P of (upper, lower), the second lanes Q.
template <int U0, int U1, int U2, int U3, int L0, int L1, int L2, int L3, int P0, int P1, int P2, int P3,
          int Q0, int Q1, int Q2, int Q3>
void ShortStage(FrameFft::Buffers& data, Float4 wRe, Float4 wIm) noexcept
{
  for (std::size_t i = 0; i < FrameFft::kSize; i += 8)
  {
    const Float4 re0 = Load(&data.re[i]), re1 = Load(&data.re[i + 4]);
    const Float4 im0 = Load(&data.im[i]), im1 = Load(&data.im[i + 4]);
    Float4 aRe = __builtin_shufflevector(re0, re1, U0, U1, U2, U3);
    Float4 aIm = __builtin_shufflevector(im0, im1, U0, U1, U2, U3);
    Float4 bRe = __builtin_shufflevector(re0, re1, L0, L1, L2, L3);
    Float4 bIm = __builtin_shufflevector(im0, im1, L0, L1, L2, L3);
    Butterfly(aRe, aIm, bRe, bIm, wRe, wIm);
    Store(&data.re[i], __builtin_shufflevector(aRe, bRe, P0, P1, P2, P3));
    Store(&data.re[i + 4], __builtin_shufflevector(aRe, bRe, Q0, Q1, Q2, Q3));
    Store(&data.im[i], __builtin_shufflevector(aIm, bIm, P0, P1, P2, P3));
    Store(&data.im[i + 4], __builtin_shufflevector(aIm, bIm, Q0, Q1, Q2, Q3));
  }
}

} // namespace

FrameFft::FrameFft()
{
  constexpr std::size_t kBits = 11; // log2(kSize)
  for (std::size_t i = 0; i < kSize; ++i)
  {
    std::size_t reversed = 0;
    for (std::size_t bit = 0; bit < kBits; ++bit)
      reversed |= ((i >> bit) & 1u) << (kBits - 1 - bit);
    bitReverse[i] = static_cast<std::uint16_t>(reversed);
    window[i] = 0.5f - 0.5f * std::cos(kTwoPi * static_cast<float>(i) / static_cast<float>(kSize - 1));
  }
  for (std::size_t half = 1; half < kSize; half *= 2)
  {
    for (std::size_t k = 0; k < half; ++k)
    {
      const auto j = static_cast<float>(k * (kHalf / half));
      const float angle = j * -kTwoPi * (1.0f / static_cast<float>(kSize));
      twiddleRe[half + k] = std::cos(angle);
      twiddleIm[half + k] = std::sin(angle);
    }
  }
}

const FrameFft& FrameFft::Shared()
{
  static const FrameFft tables;
  return tables;
}

void FrameFft::Transform(Buffers& data, std::size_t lastBin) const noexcept
{
  // Pairs 1 apart, (0, 1), (2, 3) ..., with the stage's one twiddle.
  const Float4 wRe1 = {twiddleRe[1], twiddleRe[1], twiddleRe[1], twiddleRe[1]};
  const Float4 wIm1 = {twiddleIm[1], twiddleIm[1], twiddleIm[1], twiddleIm[1]};
  ShortStage<0, 2, 4, 6, 1, 3, 5, 7, 0, 4, 1, 5, 2, 6, 3, 7>(data, wRe1, wIm1);
  // Pairs 2 apart, (0, 2) and (1, 3) of each four, with the stage's two twiddles.
  const Float4 wRe2 = {twiddleRe[2], twiddleRe[3], twiddleRe[2], twiddleRe[3]};
  const Float4 wIm2 = {twiddleIm[2], twiddleIm[3], twiddleIm[2], twiddleIm[3]};
  ShortStage<0, 1, 4, 5, 2, 3, 6, 7, 0, 1, 4, 5, 2, 3, 6, 7>(data, wRe2, wIm2);

  // Pairs 4 and 8 apart, then 16 and 32 ... 256 and 512: two stages at once on four elements each, in
  // registers, the first stage's butterflies before the second's as if the stages went one by one.
  for (std::size_t half = 4; half < kHalf; half *= 4)
  {
    for (std::size_t block = 0; block < kSize; block += 4 * half)
    {
      for (std::size_t k = 0; k < half; k += 4)
      {
        float* re = &data.re[block + k];
        float* im = &data.im[block + k];
        Float4 re0 = Load(re), re1 = Load(re + half), re2 = Load(re + 2 * half), re3 = Load(re + 3 * half);
        Float4 im0 = Load(im), im1 = Load(im + half), im2 = Load(im + 2 * half), im3 = Load(im + 3 * half);
        const Float4 wRe = Load(&twiddleRe[half + k]), wIm = Load(&twiddleIm[half + k]);
        Butterfly(re0, im0, re1, im1, wRe, wIm);
        Butterfly(re2, im2, re3, im3, wRe, wIm);
        Butterfly(re0, im0, re2, im2, Load(&twiddleRe[2 * half + k]), Load(&twiddleIm[2 * half + k]));
        Butterfly(re1, im1, re3, im3, Load(&twiddleRe[3 * half + k]), Load(&twiddleIm[3 * half + k]));
        Store(re, re0);
        Store(re + half, re1);
        Store(re + 2 * half, re2);
        Store(re + 3 * half, re3);
        Store(im, im0);
        Store(im + half, im1);
        Store(im + 2 * half, im2);
        Store(im + 3 * half, im3);
      }
    }
  }

  // The last stage: bins 0 to 1023 are the upper elements; only those up to lastBin are needed.
  const std::size_t end = std::min(kHalf, (lastBin + 4) / 4 * 4);
  for (std::size_t k = 0; k < end; k += 4)
  {
    Float4 aRe = Load(&data.re[k]), aIm = Load(&data.im[k]);
    Float4 bRe = Load(&data.re[k + kHalf]), bIm = Load(&data.im[k + kHalf]);
    Butterfly(aRe, aIm, bRe, bIm, Load(&twiddleRe[kHalf + k]), Load(&twiddleIm[kHalf + k]));
    Store(&data.re[k], aRe);
    Store(&data.im[k], aIm);
  }
}

} // namespace kestrovanmixer::dsp
