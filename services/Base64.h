#pragma once

// Standard base64 (RFC 4648 alphabet, "=" padding) for the state carried in preset files.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovanmixer::services
{

// Any thread. Exactly 4 * ((n + 2) / 3) characters, no line breaks.
std::string EncodeBase64(std::span<const std::uint8_t> bytes);

// Any thread. Strict: only the padded form, no whitespace, no URL-safe letters. Returns false on any fault;
// `out` is emptied first and holds nothing meaningful after a failure.
bool DecodeBase64(std::string_view text, std::vector<std::uint8_t>& out);

} // namespace kestrovanmixer::services
