#pragma once
// The host's IBStream for the state calls: bytes in memory with a read/write position.

#include <cstdint>
#include <limits>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "tools/host/HostObject.h"

namespace kmhost
{

// Writing past the end grows the stream (a gap left by a seek is zero-filled); reading past the end
// reads what is there. A size limit makes writes beyond it fail, as a full disk would.
class MemoryStream : public HostObject<Steinberg::IBStream, Steinberg::ISizeableStream>
{
public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                     Steinberg::int32* numBytesRead) override;
  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                      Steinberg::int32* numBytesWritten) override;
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                     Steinberg::int64* result) override;
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;
  Steinberg::tresult PLUGIN_API getStreamSize(Steinberg::int64& size) override;
  Steinberg::tresult PLUGIN_API setStreamSize(Steinberg::int64 size) override;

  const std::vector<uint8_t>& Bytes() const { return data; }
  int64_t Position() const { return position; }
  void SetSizeLimit(int64_t bytes) { sizeLimit = bytes; }

private:
  std::vector<uint8_t> data;
  int64_t position = 0;
  int64_t sizeLimit = std::numeric_limits<int32_t>::max();
};

} // namespace kmhost
