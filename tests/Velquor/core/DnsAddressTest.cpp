/*
 * Checks which texts count as IPv4 and IPv6 addresses and how text length is measured for the IPv4
 * field. The IPv4 check is tried on a table of chosen texts and then compared with a regular
 * expression on generated ones, while the IPv6 check has a table of its own. The field's limit
 * rests on the count of user-perceived characters, which is tested last.
 */
#include <gtest/gtest.h>

#include <regex>

#include "core/DnsAddress.h"
#include "core/TextLength.h"

namespace DnsAddress = velquor::DnsAddress;

namespace {

TEST(DnsAddressTest, Ipv4IsADottedQuadWithoutLeadingZeros) {
  // Near misses matter most here: a trailing space or newline, a leading zero and a fifth part
  // must each fail. The last text is 100000 digits long, so a failure message prints just the
  // first 20 characters.
  const std::pair<std::string, bool> cases[] = {
      {"0.0.0.0", true},    {"255.255.255.255", true},
      {"8.8.8.8", true},    {"10.0.199.249", true},
      {"256.1.1.1", false}, {"01.1.1.1", false},
      {"8.8.8.08", false},  {"1.1.1", false},
      {"1.1.1.1 ", false},  {"1.1.1.1\n", false},
      {" 1.1.1.1", false},  {"1.1.1.1.1", false},
      {"", false},          {"a.b.c.d", false},
      {"1..1.1", false},    {std::string(100000, '1'), false},
  };
  for (const auto& [text, valid] : cases)
    EXPECT_EQ(DnsAddress::isValidIPv4(text), valid) << text.substr(0, 20);
}

TEST(DnsAddressTest, Ipv4AgreesWithTheDottedQuadPattern) {
  // The check is hand-written for start-up cost; the pattern it replaced is the reference.
  const std::regex pattern(
      "^(([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}"
      "([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])$");
  // The edges of each octet range, leading zeros, signs and a digit outside ASCII. With 25 parts
  // taken in pairs, 5 separators and 5 layouts, the loops try 15625 texts.
  const std::string parts[] = {"",     "0",    "00",  "01",  "1",   "9",   "10",      "99",  "100",
                               "199",  "200",  "249", "250", "255", "256", "260",     "300", "999",
                               "1000", "0255", "-1",  "+1",  "1a",  " 1",  "\xd9\xa1"};
  const std::string dots[] = {".", "", "..", ",", ". "};
  for (const auto& a : parts)
    for (const auto& b : parts)
      for (const auto& dot : dots)
        for (const auto& text : {a + dot + b + ".1.1", "1.1." + a + dot + b, a + ".1.1" + dot + b,
                                 "1.1.1." + a + b + "\n", "1" + dot + "1.1." + a}) {
          // The length is tested first, so the pattern is not run on a text over the limit, and
          // such a text is expected to fail.
          const bool expected =
              text.size() <= DnsAddress::kIpv4FieldCharacters && std::regex_match(text, pattern);
          EXPECT_EQ(DnsAddress::isValidIPv4(text), expected) << text;
        }
}

TEST(DnsAddressTest, Ipv6IsWhatTheSystemConversionAccepts) {
  // The explicit length 11 keeps the zero byte and what follows inside the string; a conversion
  // that stopped at the zero would see ::1 and accept it.
  const std::pair<std::string, bool> cases[] = {
      {"::1", true},
      {"::", true},
      {"0000:0000:0000::0000", true},
      {"2001:4860:4860::8888", true},
      {"::ffff:1.2.3.4", true},
      {"2001:db8::zz", false},
      {"1.1.1.1", false},
      {"", false},
      {"2001:db8::1 ", false},
      {std::string("::1\0garbage", 11), false},
      {std::string(5000, ':'), false},
  };
  for (const auto& [text, valid] : cases)
    EXPECT_EQ(DnsAddress::isValidIPv6(text), valid) << text.substr(0, 20);
}

TEST(DnsAddressTest, TextLengthCountsWhatAPersonSees) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {"255.255.255.255", 15},
      {"e\u0301", 1},                                     // e with a combining accent
      {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2},    // two flags
      {"\U0001F1E9", 1},                                  // a lone regional indicator
      {"\U0001F44D\U0001F3FD", 1},                        // thumbs up with a skin tone
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},  // a joined family
      {"\u2764\uFE0F", 1},                                // with a variation selector
      {"\r\n", 1},
      {"\xFF\xFE", 2},  // stray bytes count alone
  };
  for (const auto& [text, length] : cases) EXPECT_EQ(velquor::userPerceivedLength(text), length);
  // The limit counts what a person sees, not bytes.
  EXPECT_TRUE(DnsAddress::fitsIpv4Field(std::string(15, 'x') + "\u0301"));
  // The text above has 15 visible characters in 17 bytes and fits; 16 plain digits are one too
  // many.
  EXPECT_FALSE(DnsAddress::fitsIpv4Field(std::string(16, '1')));
}

}  // namespace
