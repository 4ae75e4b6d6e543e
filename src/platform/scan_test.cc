/*
 * Checks the number readers with a table of texts and their expected value and end position, then
 * from a position inside a text, then for signed results. A failed reading must leave the position
 * and the value untouched.
 */
#include "platform/scan.h"

#include "gtest/gtest.h"

namespace rendo {
namespace {

TEST(ScanU32, ReadsLikeScanfLu) {
  struct Case {
    const char* text;
    bool read;
    uint32_t value;
    size_t end;  // position after the digits when read
  };
  // 12345678901 less twice 4294967296 leaves 3755744309.
  const Case cases[] = {
      {"42", true, 42, 2},
      {" \t\n42:", true, 42, 5},  // every C blank is skipped
      {"+7x", true, 7, 2},
      {"-1", true, 4294967295u, 2},  // '-' negates modulo 2^32
      {"-0", true, 0, 2},
      {"007", true, 7, 3},
      {"4294967295", true, 4294967295u, 10},
      {"4294967296", true, 0, 10},  // wider values wrap
      {"12345678901", true, 3755744309u, 11},
      {"+", false, 0, 0},  // a sign without digits is not a number
      {"-x", false, 0, 0},
      {"- 5", false, 0, 0},
      {"  ", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    size_t pos = 0;
    // No case expects this value, so a failed reading that wrote to it would show.
    uint32_t value = 12345;
    EXPECT_EQ(scan_u32(c.text, &pos, &value), c.read) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
    EXPECT_EQ(value, c.read ? c.value : 12345u) << c.text;
  }
}

TEST(ScanU32, StartsAtTheGivenPosition) {
  size_t pos = 3;
  uint32_t value = 0;
  ASSERT_TRUE(scan_u32("12:34", &pos, &value));
  EXPECT_EQ(value, 34u);
  EXPECT_EQ(pos, 5u);
}

TEST(ScanI32AndAtoi, SignedReadings) {
  size_t pos = 0;
  int32_t value = 0;
  ASSERT_TRUE(scan_i32(" -12-5", &pos, &value));
  EXPECT_EQ(value, -12);
  // The first reading stopped at position 4, so this one takes the second '-' as the sign of 5.
  ASSERT_TRUE(scan_i32(" -12-5", &pos, &value));
  EXPECT_EQ(value, -5);
  EXPECT_EQ(parse_atoi("40000"), 40000);
  EXPECT_EQ(parse_atoi(" -7abc"), -7);
  EXPECT_EQ(parse_atoi("abc"), 0);
  EXPECT_EQ(parse_atoi(""), 0);
  EXPECT_EQ(parse_atoi("4294967295"), -1);
}

}  // namespace
}  // namespace rendo
