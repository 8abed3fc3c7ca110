/*
 * Serves a plug-in's state reads and writes from a byte vector with one position shared by read,
 * write, seek and tell. Writes grow the vector up to sizeLimit, while a seek may leave the
 * position past the end, where reads return nothing and a later write zero-fills the gap.
 */
#include "tools/host/MemoryStream.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace kmhost
{

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
  CheckCallingThread("MemoryStream::read");
  // Zeroed before any check, so a rejected call reports no bytes read.
  if (numBytesRead) *numBytesRead = 0;
  if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
  const auto size = static_cast<int64_t>(data.size());
  // Bytes left after the position, capped at the request: size 10, position 8 and a request of 5
  // give 2. A position past the end gives 0, which still succeeds.
  const int64_t n = std::clamp<int64_t>(size - position, 0, numBytes);
  if (n > 0) std::memcpy(buffer, data.data() + position, static_cast<size_t>(n));
  position += n;
  if (numBytesRead) *numBytesRead = static_cast<int32>(n);
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
  CheckCallingThread("MemoryStream::write");
  if (numBytesWritten) *numBytesWritten = 0;
  if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
  const int64_t end = position + numBytes;
  // Past the limit nothing is written, and size and position stay as they were.
  if (end > sizeLimit) return kResultFalse;
  // A write that starts past the end zero-fills the gap first: size 10, position 12 and 3 bytes
  // leave bytes 10 and 11 zero and size 15.
  if (end > static_cast<int64_t>(data.size())) data.resize(static_cast<size_t>(end), 0);
  if (numBytes > 0) std::memcpy(data.data() + position, buffer, static_cast<size_t>(numBytes));
  position = end;
  if (numBytesWritten) *numBytesWritten = numBytes;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
  CheckCallingThread("MemoryStream::seek");
  int64_t base = 0;
  switch (mode)
  {
  case kIBSeekSet:
    base = 0;
    break;
  case kIBSeekCur:
    base = position;
    break;
  case kIBSeekEnd:
    base = static_cast<int64_t>(data.size());
    break;
  default:
    return kInvalidArgument;
  }
  // Positions stay within [0, sizeLimit]; the sum cannot overflow because both parts are checked first.
  if ((pos < 0 && pos < -base) || (pos > 0 && pos > sizeLimit - base)) return kInvalidArgument;
  // A seek never changes the size. From kIBSeekEnd with size 10, pos -4 gives 6, and pos 5 gives
  // 15 without growing the data.
  position = base + pos;
  if (result) *result = position;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos)
{
  CheckCallingThread("MemoryStream::tell");
  if (!pos) return kInvalidArgument;
  *pos = position;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::getStreamSize(int64& size)
{
  CheckCallingThread("MemoryStream::getStreamSize");
  size = static_cast<int64>(data.size());
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::setStreamSize(int64 size)
{
  CheckCallingThread("MemoryStream::setStreamSize");
  if (size < 0 || size > sizeLimit) return kInvalidArgument;
  data.resize(static_cast<size_t>(size), 0);
  // Shrinking below the position pulls it back to the new end. Growing zero-fills and leaves the
  // position where it was.
  position = std::min<int64_t>(position, size);
  return kResultOk;
}

} // namespace kmhost
