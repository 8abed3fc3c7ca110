/*
 * Checks the JSON parser and quoter through their public calls. ParseJson must accept only whole
 * documents that the grammar allows, up to a nesting limit, and must turn every number into a
 * double. It must keep object members in document order with their duplicates, and resolve string
 * escapes into bytes. QuoteJsonString must escape only what a literal cannot hold raw, and its
 * output must parse back to the same bytes for every byte value.
 */
#include "services/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace kestrovanmixer::services;

namespace
{

// Builds depth opening brackets, then the inner text, then depth closing ones; Nested(2, "1")
// gives "[[1]]".
std::string Nested(int depth, const std::string& inner, char open = '[', char close = ']')
{
  return std::string(depth, open) + inner + std::string(depth, close);
}

} // namespace

TEST(ParseJson, AcceptsAndRefusesWholeDocuments)
{
  struct Case
  {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      // whole documents and whitespace
      {"", false},
      {" \t\r\n", false},
      {"1 x", false},
      {" {} \r\n", true},
      {"1", true},
      {"\f1", false}, // only space, TAB, LF and CR are whitespace
      // nesting: eight containers may enclose a scalar, a ninth only when it is empty
      {Nested(8, "1"), true},
      {Nested(9, "1"), false},
      {Nested(9, ""), true},
      {Nested(10, ""), false},
      {"{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":1}}}}}}}}", true},
      {"{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":1}}}}}}}}}", false},
      {"{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{}}}}}}}}}", true},
      {Nested(100000, ""), false}, // hostile depth must not exhaust the stack
      // numbers
      {"01", false},
      {"1.", false},
      {".5", false},
      {"+1", false},
      {"-", false},
      {"1e", false},
      {"1e+", false},
      {"[1,]", false},
      {"-0", true},
      {"0.5", true},
      {"1E+2", true},
      {"1e-2", true},
      {"-01", false},
      {"0x1", false},
      // literals
      {"true", true},
      {"false", true},
      {"null", true},
      {"tru", false},
      {"nul", false},
      {"[truex]", false},
      {"True", false},
      // containers
      {"[1 2]", false},
      {"{\"a\":1,}", false},
      {"{\"a\" 1}", false},
      {"{a:1}", false},
      {"{\"a\":1", false},
      {"[", false},
      {"{,}", false},
      {"[ 1 , [ ] , { } ]", true},
      // strings
      {"\"a\tb\"", false},
      {"\"a\nb\"", false},
      {"\"abc", false},
      {"\"\\ud83d\"", false},
      {"\"\\ud83dx\"", false},
      {"\"\\ud83d\\u0041\"", false},
      {"\"\\ude00\"", false},
      {"\"\\x41\"", false},
      {"\"\\'\"", false},
      {"\"\\U0041\"", false},
      {"\"\\u00g0\"", false},
      {"\"\\u00\"", false},
      {"\"\\", false},
      {"'a'", false},
  };
  for (const Case& c : cases)
  {
    // Long cases, such as the depth of 100000, are cut to 60 characters plus an ellipsis so a
    // failure message stays readable.
    SCOPED_TRACE(c.text.size() > 60 ? c.text.substr(0, 60) + "..." : c.text);
    EXPECT_EQ(ParseJson(c.text).has_value(), c.valid);
  }
}

TEST(ParseJson, NumbersAreDoublesWhateverTheirSpelling)
{
  struct Case
  {
    const char* text;
    double value;
  };
  // Numbers outside the double range do not fail the parse: 1e400 and -1e400 become plus and minus
  // infinity, 1e-400 underflows to zero, 1e-310 stays a subnormal, and a 30-digit integer rounds
  // to the nearest double.
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"1", 1.0},
      {"1.0", 1.0},
      {"10e-1", 1.0},
      {"0.5", 0.5},
      {"1E+2", 100.0},
      {"1e-2", 0.01},
      {"1e400", inf},
      {"-1e400", -inf},
      {"1e-400", 0.0},
      {"1e99999999999999999999", inf},
      {"-2.5e3", -2500},
      {"1e-310", 1e-310},
      {"123456789012345678901234567890", 1.2345678901234568e29},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    const auto value = ParseJson(c.text);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, JsonType::Number);
    // Compared exactly, not within a tolerance, so the parser must round each spelling to the same
    // double the compiler gives the expected literal.
    EXPECT_EQ(value->numberValue, c.value);
  }
  // -0 compares equal to 0.0, so only signbit shows that the sign survived the parse.
  const auto negativeZero = ParseJson("-0");
  ASSERT_TRUE(negativeZero);
  EXPECT_EQ(negativeZero->numberValue, 0.0);
  EXPECT_TRUE(std::signbit(negativeZero->numberValue));
}

TEST(ParseJson, BuildsTheTreeInDocumentOrder)
{
  // The text has a duplicate key "a" and an empty key; members stay in the text's order rather
  // than sorted, so index 0 is "b".
  const auto value = ParseJson(R"({"b":[true,false,null,"s"],"a":1,"a":2,"":{}})");
  ASSERT_TRUE(value);
  ASSERT_EQ(value->type, JsonType::Object);
  ASSERT_EQ(value->objectMembers.size(), 4u); // duplicate keys stay separate
  EXPECT_EQ(value->objectMembers[0].key, "b");
  const JsonValue& list = value->objectMembers[0].value;
  ASSERT_EQ(list.arrayItems.size(), 4u);
  EXPECT_EQ(list.arrayItems[0].type, JsonType::Bool);
  EXPECT_TRUE(list.arrayItems[0].boolValue);
  EXPECT_FALSE(list.arrayItems[1].boolValue);
  EXPECT_EQ(list.arrayItems[2].type, JsonType::Null);
  EXPECT_EQ(list.arrayItems[3].stringValue, "s");

  // Find matches keys by exact bytes: the first of the duplicates answers, case matters, and a
  // view of "a" followed by a NUL byte, with length 2, does not match "a".
  ASSERT_NE(value->Find("a"), nullptr);
  EXPECT_EQ(value->Find("a")->numberValue, 1.0); // the first member wins
  ASSERT_NE(value->Find(""), nullptr);
  EXPECT_EQ(value->Find("")->type, JsonType::Object);
  EXPECT_EQ(value->Find("A"), nullptr);
  EXPECT_EQ(value->Find(std::string_view("a\0", 2)), nullptr);

  // On arrays, strings, numbers and null, Find gives nullptr instead of failing.
  for (const char* other : {"[1]", "\"a\"", "1", "null"})
  {
    SCOPED_TRACE(other);
    EXPECT_EQ(ParseJson(other)->Find("a"), nullptr);
  }
}

TEST(ParseJson, StringsResolveEscapesAndKeepRawBytes)
{
  struct Case
  {
    std::string literal;
    std::string bytes;
  };
  const Case cases[] = {
      {R"("\t\n\r\b\f\/\\\"")", "\t\n\r\b\f/\\\""},
      {R"("\u00e9")", "\xc3\xa9"},
      {R"("\u0041\u07FF\uFFFF")", "A\xdf\xbf\xef\xbf\xbf"},
      {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
      {R"("\u0000")", std::string(1, '\0')},
      {"\"\x80\xff\xc3\x28\x7f\"", "\x80\xff\xc3\x28\x7f"}, // not checked as UTF-8
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.literal);
    const auto value = ParseJson(c.literal);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, JsonType::String);
    EXPECT_EQ(value->stringValue, c.bytes);
  }
  // Keys go through the same escape handling as values, so this key is found by its UTF-8 bytes.
  const auto keyed = ParseJson(R"({"k\u00e9y":1})");
  ASSERT_TRUE(keyed);
  EXPECT_NE(keyed->Find("k\xc3\xa9y"), nullptr);
}

TEST(QuoteJsonString, EscapesOnlyWhatItMust)
{
  struct Case
  {
    std::string text;
    std::string literal;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"a\tb", "\"a\\tb\""},
      {"\x01", "\"\\u0001\""},
      {"\x1b\x08\x0c\x1f", "\"\\u001b\\u0008\\u000c\\u001f\""},
      {"\"\\\n\r", "\"\\\"\\\\\\n\\r\""},
      {"/\x7f\x80\xff", "\"/\x7f\x80\xff\""},
      {std::string(1, '\0'), "\"\\u0000\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QuoteJsonString(c.text), c.literal);
}

TEST(QuoteJsonString, ParsingTheLiteralGivesTheBytesBack)
{
  // All 256 byte values in order, then 200 random strings of 0 to 39 bytes; the fixed seed makes
  // every run test the same strings.
  std::string everyByte;
  for (int b = 0; b < 256; ++b)
    everyByte += static_cast<char>(b);
  std::mt19937 random(12345);
  std::vector<std::string> texts{everyByte};
  for (int i = 0; i < 200; ++i)
  {
    std::string text(random() % 40, '\0');
    for (char& c : text)
      c = static_cast<char>(random());
    texts.push_back(text);
  }
  for (const std::string& text : texts)
  {
    const auto value = ParseJson(QuoteJsonString(text));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->stringValue, text);
  }
}
