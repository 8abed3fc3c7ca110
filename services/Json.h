#pragma once
// A small, strict JSON reader (RFC 8259 grammar) and a string quoter. Its own decisions: containers
// nest at most eight deep around a scalar, numbers are doubles only, and object members stay a list
// in document order with duplicate keys kept. It never says why a text was refused.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovanmixer::services
{

enum class JsonType : std::int32_t
{
  Null = 0,
  Bool = 1,
  Number = 2,
  String = 3,
  Array = 4,
  Object = 5,
};

struct JsonMember;

// Every field exists in every value; only the one that belongs to `type` is meaningful.
struct JsonValue
{
  JsonType type = JsonType::Null;
  bool boolValue = false;
  double numberValue = 0.0;
  std::string stringValue; // UTF-8 as read, escapes resolved; may hold zero bytes
  std::vector<JsonValue> arrayItems;
  std::vector<JsonMember> objectMembers; // document order, duplicates kept

  // The value of the first member whose key equals `key` byte for byte; null when this is not an
  // Object or has no such member. Valid while this value is unchanged.
  const JsonValue* Find(std::string_view key) const;
};

struct JsonMember
{
  std::string key;
  JsonValue value;
};

// Any thread. One whole document, optionally surrounded by JSON whitespace; nothing for any syntax
// error, a nesting beyond the limit, truncated or trailing text. Never throws for bad input.
std::optional<JsonValue> ParseJson(std::string_view text);

// Any thread. The JSON string literal of `text`, with its surrounding double quotes.
std::string QuoteJsonString(std::string_view text);

} // namespace kestrovanmixer::services
