/*
 * Tests EncodeBase64 and DecodeBase64 in the standard alphabet. It covers padded output without
 * line breaks, a decoder that accepts only whole, padded groups, what stays in the output after a
 * failure, and round trips of random bytes and of every byte value.
 */
#include "services/Base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{

using kestrovanmixer::services::DecodeBase64;
using kestrovanmixer::services::EncodeBase64;
using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(std::string_view text)
{
  return Bytes(text.begin(), text.end());
}

TEST(Base64, EncodesWithPaddingAndNoLineBreaks)
{
  struct Case
  {
    Bytes input;
    std::string expected;
  };
  const Case cases[] = {
      {{}, ""},
      {{0x00}, "AA=="},
      {BytesOf("A"), "QQ=="},
      {BytesOf("AB"), "QUI="},
      {BytesOf("ABC"), "QUJD"},
      {BytesOf("ABCD"), "QUJDRA=="},
      {{0xFB, 0xFF, 0xBF}, "+/+/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EncodeBase64(c.input), c.expected);
}

TEST(Base64, DecodesThePaddedForm)
{
  struct Case
  {
    std::string text;
    Bytes expected;
  };
  const Case cases[] = {
      {"", {}},
      {"QQ==", {0x41}},
      {"QUI=", {0x41, 0x42}},
      {"QUJD", BytesOf("ABC")},
      {"QUJDRA==", BytesOf("ABCD")},
      {"+/+/", {0xFB, 0xFF, 0xBF}},
      // Bits beyond the last byte of a padded group are ignored.
      {"AB==", {0x00}},
      {"QR==", {0x41}},
      {"QUJ=", {0x41, 0x42}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    Bytes out{0xEE}; // stale contents must go
    EXPECT_TRUE(DecodeBase64(c.text, out));
    EXPECT_EQ(out, c.expected);
  }
}

TEST(Base64, RefusesEverythingButThePaddedForm)
{
  // Missing padding, misplaced or extra padding, any whitespace, the URL-safe letters - and _,
  // non-ASCII bytes and an embedded zero byte all fail.
  const std::string cases[] = {
      "QQ",
      "QUI",
      "Q===",
      "====",
      "QQ=A",
      "QQ==QUJD",
      "QUJD\n",
      "QU\nJD",
      "QUJD\r\n",
      " QUJD",
      "QU JD",
      "QUJ\t",
      "-_-_",
      "QUJ-",
      "QUJ_",
      "QUJ\x80",
      "\xC3\xA4QQ",
      "QUJD====",
      std::string("QU\0D", 4),
  };
  for (const std::string& text : cases)
  {
    SCOPED_TRACE(testing::PrintToString(text));
    Bytes out;
    EXPECT_FALSE(DecodeBase64(text, out));
  }
}

TEST(Base64, FailureKeepsOnlyTheGroupsBeforeTheFault)
{
  Bytes out;
  // The first group decodes to ABC before ! stops the decoder, and those three bytes stay.
  EXPECT_FALSE(DecodeBase64("QUJDQ!==", out));
  EXPECT_EQ(out, BytesOf("ABC"));
  // A padded group is accepted only at the end; here text follows it, so nothing is kept, and the
  // ABC left from the call before is cleared as well.
  EXPECT_FALSE(DecodeBase64("QQ==QUJD", out));
  EXPECT_TRUE(out.empty());
}

TEST(Base64, EveryLengthAndByteValueRoundTrips)
{
  // A fixed seed gives the same inputs on every run.
  std::mt19937 random(7);
  for (std::size_t length = 0; length < 70; ++length)
  {
    Bytes input(length);
    for (std::uint8_t& b : input)
      b = static_cast<std::uint8_t>(random());
    const std::string text = EncodeBase64(input);
    // Each started group of three bytes takes four characters, and lengths 0 to 69 cover the
    // remainders 0, 1 and 2 many times over.
    EXPECT_EQ(text.size(), 4 * ((length + 2) / 3));
    Bytes output;
    ASSERT_TRUE(DecodeBase64(text, output)) << text;
    EXPECT_EQ(output, input);
  }
  Bytes all(256);
  for (std::size_t i = 0; i < all.size(); ++i)
    all[i] = static_cast<std::uint8_t>(i);
  Bytes output;
  ASSERT_TRUE(DecodeBase64(EncodeBase64(all), output));
  EXPECT_EQ(output, all);
}

} // namespace
