#include "store/ledger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/console.h"
#include "store/store.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::ScratchDir;
using testing::write_file;

std::string hex(uint64_t value) {
  return format("%016llx", static_cast<unsigned long long>(value));
}

// The record of the first `bytes` of `log`, hashed here from the text.
std::string record(const std::string& log, size_t bytes,
                   const std::string& day = "1993-12-31") {
  const std::string counted = log.substr(0, bytes);
  const size_t tail = std::min<size_t>(counted.size(), 4096);
  return "4," + std::to_string(bytes) + "," +
         hex(ledger_hash(counted.substr(0, 65536))) + "," +
         hex(ledger_hash(counted.substr(counted.size() - tail))) + "," + day +
         ",vorn.log";
}

// A log of `size` bytes that differs everywhere from one of another seed.
std::string made_up_log(size_t size, char seed) {
  std::string text(size, ' ');
  for (size_t i = 0; i < size; ++i) {
    text[i] = static_cast<char>('a' + (i * 7 + seed + i / 4096) % 26);
    if (i % 61 == 60) text[i] = '\n';
  }
  return text;
}

TEST(LedgerHash, IsXxh3WithSeedZero) {
  // The value of the empty input in xxHash's own sanity checks.
  EXPECT_EQ(ledger_hash(""), 0x2D06800538D394C2ull);
  EXPECT_NE(ledger_hash("a"), ledger_hash("b"));
}

TEST(LogRecordLine, FormatsAndReadsBack) {
  LogRecord r;
  r.bytes = 18446744073709551615ull;
  r.head = 0x0123456789abcdefull;
  r.tail = 0xfedcba9876543210ull;
  r.day = "1993-12-31";
  r.name = "c:\\fido\\vorn,1.log";
  const std::string line = format_log_record(r);
  EXPECT_EQ(line,
            "4,18446744073709551615,0123456789abcdef,fedcba9876543210,"
            "1993-12-31,c:\\fido\\vorn,1.log");
  LogRecord back;
  ASSERT_TRUE(parse_log_record(line, &back));
  EXPECT_EQ(back.bytes, r.bytes);
  EXPECT_EQ(back.head, r.head);
  EXPECT_EQ(back.tail, r.tail);
  EXPECT_EQ(back.day, r.day);
  EXPECT_EQ(back.name, r.name);
  // Hex digits in either case; an empty day and name.
  ASSERT_TRUE(
      parse_log_record("4,1,0123456789ABCDEF,FEDCBA9876543210,,", &back));
  EXPECT_EQ(back.head, 0x0123456789abcdefull);
  EXPECT_EQ(back.day, "");
  EXPECT_EQ(back.name, "");
}

TEST(LogRecordLine, LinesThatAreNotRecordsOfALookup) {
  const char* const lines[] = {
      "",
      "4",
      "4,12,0123456789abcdef,0123456789abcdef,1993-12-31",  // no name field
      "3,12,0123456789abcdef,0123456789abcdef,,x",
      "4x,12,0123456789abcdef,0123456789abcdef,,x",
      "4,,0123456789abcdef,0123456789abcdef,,x",
      "4,+12,0123456789abcdef,0123456789abcdef,,x",
      "4, 12,0123456789abcdef,0123456789abcdef,,x",
      "4,18446744073709551616,0123456789abcdef,0123456789abcdef,,x",
      "4,12,0123456789abcde,0123456789abcdef,,x",
      "4,12,0123456789abcdef0,0123456789abcdef,,x",
      "4,12,0123456789abcdeg,0123456789abcdef,,x",
      "4,12,0123456789abcdef,-123456789abcdef,,x",
  };
  for (const char* line : lines) {
    LogRecord r;
    EXPECT_FALSE(parse_log_record(line, &r)) << line;
  }
}

class LedgerTest : public ::testing::Test {
 protected:
  LogStanding look_up(const std::string& log) {
    write_file("VORN.LOG", log);
    InputFile file;
    EXPECT_TRUE(file.open("VORN.LOG"));
    return ledger_.look_up(file, log.size());
  }

  ScratchDir dir_;
  Ledger ledger_;
};

// Small logs, whose tails lie within their heads, and large ones, whose
// tails are read apart.
TEST_F(LedgerTest, LogCountedBeforeInWholeOrInPart) {
  for (size_t size : {300, 70000, 300000}) {
    SCOPED_TRACE(size);
    ledger_ = Ledger();
    const std::string log = made_up_log(size, 1);
    const size_t part = size / 3;
    ledger_.add_known(record(log, part, "1993-12-30"));
    LogStanding s = look_up(log);
    EXPECT_EQ(s.counted, part);
    EXPECT_EQ(s.day, "1993-12-30");
    EXPECT_EQ(s.head_bytes, std::min<size_t>(size, 65536));
    EXPECT_EQ(hex(s.head), hex(ledger_hash(log.substr(0, 65536))));

    // The last record that matches: the whole log, though a later record of
    // another log follows it.
    ledger_.add_known(record(log, size));
    ledger_.add_known(record(made_up_log(size, 2), size / 2));
    s = look_up(log);
    EXPECT_EQ(s.counted, size);
    EXPECT_EQ(s.day, "1993-12-31");
  }
}

TEST_F(LedgerTest, RecordsThatDoNotMatchTheLog) {
  const std::string log = made_up_log(100000, 1);
  std::string other_tail = log;
  other_tail[49999] ^= 1;  // within the 4 KiB before byte 50000
  std::string other_head = log;
  other_head[65535] ^= 1;
  const std::string longer = log + "more\n";
  const std::string lines[] = {
      record(other_tail, 50000),
      record(other_head, 70000),
      record(longer, longer.size()),  // beyond the log's size
      "4,0," + hex(ledger_hash("")) + "," + hex(ledger_hash("")) + ",,empty",
      "4,50000,nonsense",
  };
  for (const std::string& line : lines) ledger_.add_known(line);
  const LogStanding s = look_up(log);
  EXPECT_EQ(s.counted, 0u);
  EXPECT_EQ(s.day, "");
  // A byte outside both the head and the tail is not looked at.
  std::string other_middle = log;
  other_middle[70000] ^= 1;
  ledger_.add_known(record(other_middle, 80000));
  EXPECT_EQ(look_up(log).counted, 80000u);
}

TEST_F(LedgerTest, EmptyLogIsNeverCounted) {
  ledger_.add_known("4,0," + hex(ledger_hash("")) + "," + hex(ledger_hash("")) +
                    ",,vorn.log");
  const LogStanding s = look_up("");
  EXPECT_EQ(s.counted, 0u);
  InputFile file;
  ASSERT_TRUE(file.open("VORN.LOG"));
  ledger_.add_counted("vorn.log", file, 0, s, nullptr);
  std::string out;
  ledger_.append_block_records(&out, "\n");
  EXPECT_EQ(out, "");
}

// The record of a log read on from a part takes that part's day when it
// names none itself, and hashes the log as far as it was read, also when
// it grew after the lookup.
TEST_F(LedgerTest, RecordOfWhatWasCounted) {
  const std::string log = made_up_log(1000, 1);
  ledger_.add_known(record(log, 400, "1993-12-30"));
  ledger_.add_read("4,kept as it stands");
  const LogStanding s = look_up(log);
  const std::string grown = log + made_up_log(70000, 3);
  write_file("VORN.LOG", grown);
  InputFile file;
  ASSERT_TRUE(file.open("VORN.LOG"));
  ledger_.add_counted("vorn.log", file, 1000, s, nullptr);
  ledger_.add_counted("vorn.log", file, grown.size(), s, nullptr);
  DateStats day;
  day.date = "1994-01-02";
  ledger_.add_counted("vorn.log", file, grown.size(), s, &day);
  day.date = "1994-01-03";  // as normalising the days rewrites it
  std::string out;
  ledger_.append_block_records(&out, "\r\n");
  EXPECT_EQ(out, "4,kept as it stands\r\n" + record(log, 1000, "1993-12-30") +
                     "\r\n" + record(grown, grown.size(), "1993-12-30") +
                     "\r\n" + record(grown, grown.size(), "1994-01-03") +
                     "\r\n");
}

}  // namespace
}  // namespace rendo
