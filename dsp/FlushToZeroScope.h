#pragma once

#if defined(__x86_64__) || defined(_M_X64)
#define KM_DSP_HAS_MXCSR 1
#include <xmmintrin.h>
#endif

namespace kestrovanmixer::dsp
{

// Audio thread: flush-to-zero and denormals-are-zero for the lifetime of the scope, so that
// decaying filters and smoothers never run on denormal numbers. The previous mode comes back
// when the scope ends, however it ends. A no-op on processors other than x86-64.
class FlushToZeroScope
{
public:
  // MXCSR bit 15 flush-to-zero, bit 6 denormals-are-zero.
  static constexpr unsigned kFlushBits = 0x8040u;

  FlushToZeroScope() noexcept;
  ~FlushToZeroScope();
  FlushToZeroScope(const FlushToZeroScope&) = delete;
  FlushToZeroScope& operator=(const FlushToZeroScope&) = delete;

private:
  unsigned saved = 0;
};

#ifdef KM_DSP_HAS_MXCSR
inline FlushToZeroScope::FlushToZeroScope() noexcept : saved(_mm_getcsr())
{
  _mm_setcsr(saved | kFlushBits);
}
inline FlushToZeroScope::~FlushToZeroScope()
{
  _mm_setcsr(saved);
}
#else
inline FlushToZeroScope::FlushToZeroScope() noexcept = default;
inline FlushToZeroScope::~FlushToZeroScope() = default;
#endif

} // namespace kestrovanmixer::dsp
