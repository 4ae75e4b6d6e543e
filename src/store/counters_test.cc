// The counter records and their tables: every field in its table once,
// and += folding each field as it should at either width.
#include "store/counters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>

namespace rendo {
namespace {

// A field left out of its table would be missed by the history file, the
// merge and every total: each record is its table's numbers and nothing
// else, each member named once.
template <class Record, class Fields>
void expect_table_covers(const Fields& fields) {
  using N = std::remove_reference_t<decltype(Record().*fields[0].member)>;
  EXPECT_EQ(sizeof(Record), fields.size() * sizeof(N));
  std::set<std::string> names;
  Record r;
  std::set<const void*> places;
  for (const auto& field : fields) {
    names.insert(field.name);
    places.insert(&(r.*field.member));
  }
  EXPECT_EQ(names.size(), fields.size());
  EXPECT_EQ(places.size(), fields.size());
}

TEST(CountersTest, EveryFieldStandsInItsTableOnce) {
  expect_table_covers<DayCounters>(kDayFields);
  expect_table_covers<DayCountersOf<uint64_t>>(kDayFieldsOf<uint64_t>);
  expect_table_covers<NodeCounters>(kNodeFields);
  expect_table_covers<NodeCountersOf<uint64_t>>(kNodeFieldsOf<uint64_t>);
  expect_table_covers<AreaCounters>(kAreaFields);
  expect_table_covers<AreaCountersOf<uint64_t>>(kAreaFieldsOf<uint64_t>);
}

TEST(CountersTest, FoldingTakesTheEarlierAndLaterTimesAndAddsTheRest) {
  DayCounters day;  // no time seen yet
  EXPECT_EQ(day.first_time, kNoTimeYet);
  EXPECT_EQ(day.last_time, 0u);
  DayCounters a;
  a.first_time = 36000;
  a.last_time = 40000;
  a.echo_in = 4294967295u;
  a.toss_scan_time = 7;
  DayCounters b;
  b.first_time = 30000;
  b.last_time = 39000;
  b.echo_in = 2;
  b.toss_scan_time = 5;
  day += a;
  day += b;
  EXPECT_EQ(day.first_time, 30000u);
  EXPECT_EQ(day.last_time, 40000u);
  EXPECT_EQ(day.echo_in, 1u);  // 32 bits wrap
  EXPECT_EQ(day.toss_scan_time, 12u);

  // Summed in 64 bits, from 32-bit records.
  DayCountersOf<uint64_t> wide;
  wide += a;
  wide += b;
  EXPECT_EQ(wide.first_time, 30000u);
  EXPECT_EQ(wide.last_time, 40000u);
  EXPECT_EQ(wide.echo_in, 4294967297u);

  NodeCounters node;
  NodeCounters from;
  uint32_t v = 1;
  for (const auto& field : kNodeFields) from.*field.member = v++;
  node += from;
  node += from;
  v = 2;
  for (const auto& field : kNodeFields) {
    EXPECT_EQ(node.*field.member, v) << field.name;
    v += 2;
  }
}

}  // namespace
}  // namespace rendo
