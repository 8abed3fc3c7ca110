#pragma once
// A growable byte buffer for state: values are appended in the machine's (little-endian) order and
// read back from a position; every read checks its bounds in 64-bit arithmetic.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "framework/iplug/WDL_String.h"

namespace iplug
{

static_assert(std::endian::native == std::endian::little, "state chunks are little-endian");

class IByteChunk
{
public:
  // Appends; returns the new size, or 0 when the chunk could not grow.
  int PutBytes(const void* data, int size)
  {
    if (size < 0) return 0;
    try
    {
      const auto* bytes = static_cast<const uint8_t*>(data);
      mBytes.insert(mBytes.end(), bytes, bytes + size);
    }
    catch (...)
    {
      return 0;
    }
    return Size();
  }

  template <typename T>
  int Put(const T* value)
  {
    static_assert(std::is_trivially_copyable_v<T>);
    return PutBytes(value, static_cast<int>(sizeof(T)));
  }

  int PutStr(const char* text)
  {
    const int length = static_cast<int>(std::strlen(text));
    if (!Put(&length)) return 0;
    return PutBytes(text, length);
  }

  // Reads size bytes at startPos; returns the position after them, or -1 when they are not all
  // inside the chunk (the destination is then left as it was).
  int GetBytes(void* data, int size, int startPos) const
  {
    if (startPos < 0 || size < 0 || static_cast<int64_t>(startPos) + size > static_cast<int64_t>(Size()))
      return -1;
    std::memcpy(data, mBytes.data() + startPos, static_cast<size_t>(size));
    return startPos + size;
  }

  template <typename T>
  int Get(T* value, int startPos) const
  {
    static_assert(std::is_trivially_copyable_v<T>);
    return GetBytes(value, static_cast<int>(sizeof(T)), startPos);
  }

  int GetStr(WDL_String& text, int startPos) const
  {
    int length = 0;
    const int pos = Get(&length, startPos);
    if (pos < 0 || length < 0 || static_cast<int64_t>(pos) + length > static_cast<int64_t>(Size())) return -1;
    text.Set(reinterpret_cast<const char*>(mBytes.data() + pos), length);
    return pos + length;
  }

  int Size() const { return static_cast<int>(mBytes.size()); }
  const uint8_t* GetData() const { return mBytes.data(); }
  uint8_t* GetData() { return mBytes.data(); }
  void Clear() { mBytes.clear(); }
  void Resize(int size) { mBytes.resize(static_cast<size_t>(size > 0 ? size : 0)); }

private:
  std::vector<uint8_t> mBytes;
};

} // namespace iplug
