/*
 * Parses JSON text into a JsonValue tree and quotes single strings back into JSON. ParseJson runs
 * one JsonReader over the text. ParseValue picks a parser from the next character, and each parser
 * advances the shared position `pos`. Arrays and objects call ParseValue one level deeper until
 * kMaxDepth refuses. Strings come out as UTF-8 with escapes decoded, and numbers as the nearest
 * double whatever the locale. The whole text must be one value with only whitespace around it.
 * Find looks members up by key, and QuoteJsonString writes strings back out.
 */
#include "services/Json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace kestrovanmixer::services
{

namespace
{

// Containers may enclose a scalar at most this deep; bounds the recursion for hostile input.
constexpr int kMaxDepth = 8;

// Only the ASCII digits count, as the JSON grammar has no others.
bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

int HexValue(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte count follows the code point's range: U+00E9 is 233, giving 0xC0|3 = 0xC3, then 0x80|41
// = 0xA9. Callers pass at most 0x10FFFF, the largest value a surrogate pair yields.
void AppendUtf8(std::string& out, std::uint32_t codePoint)
{
  if (codePoint < 0x80)
  {
    out += static_cast<char>(codePoint);
  }
  else if (codePoint < 0x800)
  {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  else if (codePoint < 0x10000)
  {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  else
  {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// The state of one parse. Every access checks `pos` against the text's length first.
struct JsonReader
{
  // Not owned: the parsed text must outlive the reader, which ParseJson keeps within one call.
  std::string_view text;
  std::size_t pos = 0;

  bool AtEnd() const { return pos >= text.size(); }

  void SkipWhitespace()
  {
    while (!AtEnd() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
      ++pos;
  }

  bool Expect(std::string_view word)
  {
    for (char c : word)
    {
      if (AtEnd() || text[pos] != c) return false;
      ++pos;
    }
    return true;
  }

  void SkipDigits()
  {
    while (!AtEnd() && IsDigit(text[pos]))
      ++pos;
  }

  // Four hexadecimal digits at `pos` as one UTF-16 unit.
  bool ReadUnit(std::uint32_t& unit)
  {
    // Cannot wrap, as `pos` never passes the end; fewer than four characters left fails the
    // escape.
    if (text.size() - pos < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i)
    {
      const int digit = HexValue(text[pos++]);
      if (digit < 0) return false;
      unit = unit * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  bool ParseEscape(std::string& out)
  {
    if (AtEnd()) return false;
    const char letter = text[pos++];
    switch (letter)
    {
    case '"':
      out += '"';
      return true;
    case '\\':
      out += '\\';
      return true;
    case '/':
      out += '/';
      return true;
    case 'b':
      out += '\b';
      return true;
    case 'f':
      out += '\f';
      return true;
    case 'n':
      out += '\n';
      return true;
    case 'r':
      out += '\r';
      return true;
    case 't':
      out += '\t';
      return true;
    case 'u':
      break;
    default:
      return false;
    }
    std::uint32_t unit = 0;
    if (!ReadUnit(unit)) return false;
    // A low surrogate is only valid right after a high one, where the branch below reads it.
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false; // a low surrogate on its own
    if (unit >= 0xD800 && unit <= 0xDBFF)
    {
      std::uint32_t low = 0;
      if (!Expect("\\u") || !ReadUnit(low) || low < 0xDC00 || low > 0xDFFF) return false;
      // The pair D83D DE00 gives 0x10000 + 0x3D * 1024 + 0x200 = 0x1F600.
      unit = 0x10000 + (unit - 0xD800) * 1024 + (low - 0xDC00);
    }
    AppendUtf8(out, unit);
    return true;
  }

  bool ParseString(std::string& out)
  {
    if (AtEnd() || text[pos] != '"') return false;
    ++pos;
    while (!AtEnd())
    {
      const char c = text[pos++];
      if (c == '"') return true;
      // Raw control characters must be escaped inside JSON strings; bytes from 0x80 up are copied
      // unchanged.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c == '\\')
      {
        if (!ParseEscape(out)) return false;
      }
      else
      {
        out += c;
      }
    }
    // The text ended before the closing quote.
    return false;
  }

  bool ParseNumber(JsonValue& out)
  {
    const std::size_t start = pos;
    if (!AtEnd() && text[pos] == '-') ++pos;
    if (AtEnd() || !IsDigit(text[pos])) return false;
    // A leading zero takes only itself, so in "012" the "12" is left over and fails the caller's
    // next check.
    if (text[pos] == '0')
      ++pos;
    else
      SkipDigits();
    if (!AtEnd() && text[pos] == '.')
    {
      ++pos;
      if (AtEnd() || !IsDigit(text[pos])) return false;
      SkipDigits();
    }
    if (!AtEnd() && (text[pos] == 'e' || text[pos] == 'E'))
    {
      ++pos;
      if (!AtEnd() && (text[pos] == '+' || text[pos] == '-')) ++pos;
      if (AtEnd() || !IsDigit(text[pos])) return false;
      SkipDigits();
    }
    out.type = JsonType::Number;
    // The span includes the sign and is checked against the grammar already, so from_chars reads
    // all of it.
    out.numberValue = ToDouble(text.substr(start, pos - start));
    return true;
  }

  // The nearest double of a literal that matched the grammar, independent of the locale. Beyond
  // the double range it is an infinity of the same sign; below it a zero of the same sign.
  static double ToDouble(std::string_view literal)
  {
    double value = 0.0;
    const auto result = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    if (result.ec != std::errc::result_out_of_range) return value;
    const bool negative = literal.front() == '-';
    // "1e400" has a decimal exponent of 401 and becomes infinity; "1e-400" has -399 and becomes
    // zero.
    const double magnitude = DecimalExponent(literal) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
  }

  // The power of ten just above the literal's magnitude (saturated): positive for the values too
  // large for a double, negative for those too small.
  static long DecimalExponent(std::string_view literal)
  {
    long exponent = 0;
    const std::size_t e = literal.find_first_of("eE");
    if (e != std::string_view::npos)
    {
      std::size_t i = e + 1;
      // The grammar guarantees at least one digit after the e, so this index is in range.
      const bool negative = literal[i] == '-';
      if (literal[i] == '+' || literal[i] == '-') ++i;
      // The loop stops adding digits once the value reaches 100000000, so the long cannot
      // overflow. Any exponent that large already decides between infinity and zero.
      for (; i < literal.size() && exponent < 100000000; ++i)
        exponent = exponent * 10 + (literal[i] - '0');
      if (negative) exponent = -exponent;
    }
    const std::string_view mantissa = literal.substr(0, e);
    const std::size_t point = mantissa.find('.');
    const std::size_t integerEnd = point == std::string_view::npos ? mantissa.size() : point;
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return 0;
    // For "12.5" the digits before the point give 2; for "0.001" the first non-zero digit is at
    // index 4, after the point at index 1, giving -(4 - 1 - 1) = -2.
    const long digitsBefore = first < integerEnd ? static_cast<long>(integerEnd - first)
                                                 : -static_cast<long>(first - integerEnd - 1);
    return exponent + digitsBefore;
  }

  bool ParseArray(JsonValue& out, int depth)
  {
    out.type = JsonType::Array;
    // Steps over the '[' that ParseValue has already seen.
    ++pos;
    SkipWhitespace();
    if (!AtEnd() && text[pos] == ']')
    {
      ++pos;
      return true;
    }
    for (;;)
    {
      JsonValue item;
      // Each item is one level deeper, and ParseValue skips whitespace before it.
      if (!ParseValue(item, depth + 1)) return false;
      out.arrayItems.push_back(std::move(item));
      SkipWhitespace();
      if (AtEnd()) return false;
      const char c = text[pos++];
      if (c == ']') return true;
      if (c != ',') return false;
    }
  }

  bool ParseObject(JsonValue& out, int depth)
  {
    out.type = JsonType::Object;
    ++pos;
    SkipWhitespace();
    if (!AtEnd() && text[pos] == '}')
    {
      ++pos;
      return true;
    }
    for (;;)
    {
      JsonMember member;
      // Allows whitespace after the comma before the next key.
      SkipWhitespace();
      if (!ParseString(member.key)) return false;
      SkipWhitespace();
      if (AtEnd() || text[pos] != ':') return false;
      ++pos;
      if (!ParseValue(member.value, depth + 1)) return false;
      // Duplicate keys are all kept in order; Find returns the first.
      out.objectMembers.push_back(std::move(member));
      SkipWhitespace();
      if (AtEnd()) return false;
      const char c = text[pos++];
      if (c == '}') return true;
      if (c != ',') return false;
    }
  }

  bool ParseValue(JsonValue& out, int depth)
  {
    // Nesting beyond kMaxDepth is refused before anything is read, which bounds recursion on
    // deeply nested input.
    if (depth > kMaxDepth) return false;
    SkipWhitespace();
    if (AtEnd()) return false;
    switch (text[pos])
    {
    case '"':
      out.type = JsonType::String;
      return ParseString(out.stringValue);
    case 't':
      out.type = JsonType::Bool;
      out.boolValue = true;
      // Expect checks the whole word, including the first letter that the switch only looked at.
      return Expect("true");
    case 'f':
      out.type = JsonType::Bool;
      return Expect("false");
    case 'n':
      // No field is set here, so the value keeps the type it was created with.
      return Expect("null");
    case '[':
      return ParseArray(out, depth);
    case '{':
      return ParseObject(out, depth);
    default:
      // Any other first character is tried as a number, which fails on anything but '-' or a
      // digit.
      return ParseNumber(out);
    }
  }
};

} // namespace

// A linear search that returns the first member with the key, or null for any value that is not an
// object.
const JsonValue* JsonValue::Find(std::string_view key) const
{
  if (type != JsonType::Object) return nullptr;
  for (const JsonMember& member : objectMembers)
    if (member.key == key) return &member.value;
  return nullptr;
}

std::optional<JsonValue> ParseJson(std::string_view text)
{
  JsonReader reader{text};
  JsonValue value;
  if (!reader.ParseValue(value, 0)) return std::nullopt;
  // Only whitespace may follow the value: "1 2" and "{}x" both fail the whole parse.
  reader.SkipWhitespace();
  if (!reader.AtEnd()) return std::nullopt;
  return value;
}

std::string QuoteJsonString(std::string_view text)
{
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text)
  {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up and '/' are written unchanged; only the quote, the backslash and control
    // characters are escaped.
    switch (c)
    {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (byte < 0x20)
      {
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
      }
      else
      {
        out += c;
      }
    }
  }
  out += '"';
  return out;
}

} // namespace kestrovanmixer::services
