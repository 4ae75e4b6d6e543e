/*
 * Checks the store's three tables (areas, nodes, dates), the noting of times, the rewriting and
 * sorting of dates, and the duplicate lists. Small helpers switch on a kind, so that one list of
 * cases can drive any of the tables through the same calls. Most tests expect exact positions,
 * which hold because each starts from an empty store and rows are numbered from 0 in the order
 * added. Tests that sort the dates first put a marker or a count into each row, then read it back
 * to see where the row and its daily slots went.
 */
#include "store/store.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/console.h"

namespace rendo {
namespace {

enum class Kind { kArea, kNode, kDate };

int find_in(Store& s, Kind kind, std::string_view key) {
  switch (kind) {
    case Kind::kArea:
      return s.areas.find(key);
    case Kind::kNode:
      return s.nodes.find(key);
    case Kind::kDate:
      return s.dates.find(key);
  }
  return -1;
}

int add_to(Store& s, Kind kind, std::string_view key) {
  switch (kind) {
    case Kind::kArea:
      return s.areas.add(key);
    case Kind::kNode:
      return s.nodes.add(key);
    case Kind::kDate:
      return s.dates.add(key);
  }
  return -1;
}

// Builds the text for a refused key without adding anything; the caller asks for it after add has
// returned -1.
std::string full_message_of(const Store& s, Kind kind, std::string_view key) {
  switch (kind) {
    case Kind::kArea:
      return s.areas.full_message(key);
    case Kind::kNode:
      return s.nodes.full_message(key);
    case Kind::kDate:
      return s.dates.full_message(key);
  }
  return "";
}

int count_of(const Store& s, Kind kind) {
  switch (kind) {
    case Kind::kArea:
      return s.areas.count();
    case Kind::kNode:
      return s.nodes.count();
    case Kind::kDate:
      return s.dates.count();
  }
  return -1;
}

// Each table compares one byte of the key exactly and folds ASCII case in the others: the first
// byte for areas, the third for nodes, the fifth for dates. With "local/unk" stored, "LOcal/UNK"
// is found because its third byte is still 'c', while "loCal/unk" is not, although only that one
// byte differs. A key too short to have the byte is compared folded throughout, and lengths must
// be equal.
TEST(StoreLookup, ExactByteAtTheCheckPositionFoldedElsewhere) {
  struct Case {
    Kind kind;
    const char* stored;
    const char* probe;
    bool found;
  };
  const Case cases[] = {
      {Kind::kNode, "local/unk", "local/unk", true},
      {Kind::kNode, "local/unk", "Local/unk", true},
      {Kind::kNode, "local/unk", "LOcal/UNK", true},
      {Kind::kNode, "local/unk", "LOCAL/UNK", false},  // 3rd byte differs
      {Kind::kNode, "local/unk", "loCal/unk", false},
      {Kind::kNode, "local/unk", "LOcAL/UNK", true},
      {Kind::kNode, "local/unk", "local/un", false},
      {Kind::kNode, "local/unk", "local/unkx", false},
      {Kind::kNode, "ab", "AB", true},  // too short for the check position
      {Kind::kNode, "2:280/1", "2:280/1", true},
      {Kind::kNode, "2:280/1", "2:280/10", false},
      {Kind::kArea, "FIDO.GENERAL", "Fido.General", true},
      {Kind::kArea, "FIDO.GENERAL", "fIDO.GENERAL", false},  // 1st byte
      {Kind::kArea,
       "\x8E"
       "BC",
       "\x8E"
       "bc",
       true},
      {Kind::kArea, "X\x8E", "X\x84", false},  // bytes 128-255 never fold
      {Kind::kArea, "A[B", "a{b", false},      // neither do '[' and '{'
      {Kind::kArea, "", "", true},
      {Kind::kDate, "abcdEfgh", "ABCDEFGH", true},
      {Kind::kDate, "abcdEfgh", "abcdefgh", false},  // 5th byte
      {Kind::kDate, "abcdEfgh", "abcDEFgh", true},
      {Kind::kDate, "12-31-1993", "12-31-1993", true},
      {Kind::kDate, "Jan-1", "JAN-1", true},
      {Kind::kDate, "1993-12-31", "1993-12-3", false},
  };
  for (const Case& c : cases) {
    Store s;
    // The tested key sits between two unrelated rows, so a result of 1 shows that the right row
    // was found and not just the first or the last one.
    EXPECT_EQ(add_to(s, c.kind, "other text"), 0);
    EXPECT_EQ(add_to(s, c.kind, c.stored), 1);
    EXPECT_EQ(add_to(s, c.kind, "last entry"), 2);
    EXPECT_EQ(find_in(s, c.kind, c.probe), c.found ? 1 : -1)
        << c.stored << " / " << c.probe;
  }
}

// A key is added only when the table's own comparison finds no match, so "b" gets a row beside "B"
// in the areas, while "Local/unk" shares the row of "local/unk" in the nodes. The flag is written
// on both outcomes, and leaving it out is allowed.
TEST(StoreLookup, FindOrAddFindsTheFirstEquivalentEntry) {
  Store s;
  bool added;
  EXPECT_EQ(s.areas.find_or_add("B", &added), 0);
  EXPECT_TRUE(added);
  EXPECT_EQ(s.areas.find_or_add("A", &added), 1);
  EXPECT_EQ(s.areas.find_or_add("b", &added),
            2);  // a first byte of another case
  EXPECT_TRUE(added);
  EXPECT_EQ(s.areas.find_or_add("B", &added), 0);
  EXPECT_FALSE(added);
  ASSERT_EQ(s.areas.count(), 3);
  EXPECT_EQ(s.areas[0].name, "B");
  EXPECT_EQ(s.areas[2].name, "b");

  EXPECT_EQ(s.nodes.find_or_add("local/unk"), 0);
  EXPECT_EQ(s.nodes.find_or_add("Local/unk"), 0);
  EXPECT_EQ(s.nodes.find_or_add("LOCAL/UNK"), 1);
  EXPECT_EQ(s.nodes[1].address, "LOCAL/UNK");  // kept as given

  const DateStats& day = s.dates[s.dates.find_or_add("1994-01-02")];
  // A new day starts with a first time above 86399, the last second of a day, and a last time of
  // 0, so that the first ordinary time noted replaces both.
  EXPECT_EQ(day.first_time, 99999u);
  EXPECT_EQ(day.last_time, 0u);
  EXPECT_EQ(s.dates.find_or_add("1994-01-02", &added), 0);
  EXPECT_FALSE(added);
}

// The cut to ten characters applies to adding, finding and the message alike, so two times on one
// day lead to one row. "1993-12-3" has only nine characters and therefore stays a different key.
TEST(StoreLookup, DateTextsAreCutToTenCharacters) {
  Store s;
  EXPECT_EQ(s.dates.add("1993-12-31T23:59"), 0);
  EXPECT_EQ(s.dates[0].date, "1993-12-31");
  EXPECT_EQ(s.dates.find("1993-12-31"), 0);
  EXPECT_EQ(s.dates.find("1993-12-31 anything"), 0);
  EXPECT_EQ(s.dates.find("1993-12-3"), -1);
  bool added;
  EXPECT_EQ(s.dates.find_or_add("1994-01-01 12:00", &added), 1);
  EXPECT_TRUE(added);
  EXPECT_EQ(s.dates.find_or_add("1994-01-01 13:00", &added), 1);
  EXPECT_FALSE(added);
  EXPECT_EQ(s.dates.count(), 2);
  EXPECT_EQ(s.dates.full_message("1995-01-01 00:00"),
            "unable to allocate space for date 1995-01-01 (#2)\n");
}

// Fills each table to its last row, then checks that one more key is refused with -1, that the
// count stays put and that the message names the key and the number of rows.
TEST(StoreCapacity, FullTablesTakeNoMoreAndSayWhy) {
  struct Case {
    Kind kind;
    int capacity;
    const char* message;
  };
  const Case cases[] = {
      {Kind::kArea, 4096,
       "unable to allocate space for area ONE.MORE (#4096)\n"},
      {Kind::kNode, 4096,
       "unable to allocate space for address ONE.MORE (#4096)\n"},
      {Kind::kDate, 370, "unable to allocate space for date ONE.MORE (#370)\n"},
  };
  for (const Case& c : cases) {
    Store s;
    for (int i = 0; i < c.capacity; ++i) {
      // The 'x' is the second byte, which none of the tables compares exactly, so the probes
      // spelled "KX" below must still find these rows.
      std::string key = format("Kx%d", i);
      ASSERT_EQ(find_in(s, c.kind, key), -1);
      ASSERT_EQ(add_to(s, c.kind, key), i);
    }
    EXPECT_EQ(count_of(s, c.kind), c.capacity);
    // The last row is looked up as well as the first, since an index that stopped taking keys on
    // the way would lose the late ones.
    EXPECT_EQ(find_in(s, c.kind, format("KX%d", c.capacity - 1)),
              c.capacity - 1);
    EXPECT_EQ(add_to(s, c.kind, "ONE.MORE"), -1);
    EXPECT_EQ(full_message_of(s, c.kind, "ONE.MORE"), c.message);
    EXPECT_EQ(count_of(s, c.kind), c.capacity);
    // Keys already there are still found.
    EXPECT_EQ(find_in(s, c.kind, "KX0"), 0);
  }
}

// The earliest and the latest time of a day are kept in seconds since midnight, whatever order the
// times come in. "08:30:00" gives 8 * 3600 + 30 * 60 = 30600 and "18:15:30" gives 65730. A text
// that does not yield three numbers changes neither value, even between two good ones.
TEST(NoteTimeOfDay, FoldsIntoTheDay) {
  struct Case {
    std::vector<const char*> times;
    uint32_t first;
    uint32_t last;
  };
  const Case cases[] = {
      {{}, 99999, 0},
      {{"23:59:59", "00:00:05"}, 5, 86399},
      {{"12:00:00", "08:30:00", "18:15:30", "09:00:00"}, 30600, 65730},
      {{"25:00:00"}, 90000, 90000},  // no range check
      {{"0:0:0"}, 0, 0},
      {{" 1: 2: 3"}, 3723, 3723},  // blanks before each number
      {{"+1:+2:+3"}, 3723, 3723},
      {{"01:02:03 extra"}, 3723, 3723},
      {{"12:30"}, 99999, 0},  // not three numbers: nothing noted
      {{"12:30:"}, 99999, 0},
      {{"1 :2:3"}, 99999, 0},
      {{"12.30.00"}, 99999, 0},
      {{"noon"}, 99999, 0},
      {{""}, 99999, 0},
      {{"10:00:00", "x", "11:00:00"}, 36000, 39600},
  };
  for (const Case& c : cases) {
    Store s;
    s.dates.add("1994-01-01");
    // This second day gets no times; its untouched values show that only the row passed in is
    // changed.
    s.dates.add("1994-01-02");
    for (const char* t : c.times) note_time_of_day(s.dates[0], t);
    // The case without times has no first element to use as its label.
    const std::string label = c.times.empty() ? "(none)" : c.times[0];
    EXPECT_EQ(s.dates[0].first_time, c.first) << label;
    EXPECT_EQ(s.dates[0].last_time, c.last) << label;
    EXPECT_EQ(s.dates[1].first_time, 99999u) << label;
    EXPECT_EQ(s.dates[1].last_time, 0u) << label;
  }
}

// Texts of the form month-day-year become year-month-day, and the rows are then sorted by the new
// text. Other texts stay as they are but take part in the sort. A two-digit year is padded with
// blanks to four places, which puts it before the four-digit years; "1-2-123456" would need twelve
// characters where ten fit, so it is left alone.
TEST(NormaliseDates, RewritesMonthFirstAndSortsStably) {
  struct Case {
    std::vector<std::string> added;   // in this order
    std::vector<std::string> dates;   // table afterwards
    std::vector<int> added_position;  // where each entry came from
  };
  const Case cases[] = {
      {{"12-31-1993"}, {"1993-12-31"}, {0}},
      {{"1-2-1994"}, {"1994-01-02"}, {0}},
      {{"12-31-93"}, {"  93-12-31"}, {0}},
      {{"13-01-1994"}, {"13-01-1994"}, {0}},
      {{"12/31/1993"}, {"12/31/1993"}, {0}},
      {{"1993-12-31"}, {"1993-12-31"}, {0}},
      {{"0-5-1994"}, {"1994-00-05"}, {0}},
      {{" 1- 2-1994"}, {"1994-01-02"}, {0}},
      {{"12-31"}, {"12-31"}, {0}},
      {{"1-2-123456"}, {"1-2-123456"}, {0}},  // the rewrite would not fit
      {{"1994-01-02", "1993-12-31"}, {"1993-12-31", "1994-01-02"}, {1, 0}},
      {{"1993-12-31", "12-31-1993"}, {"1993-12-31", "1993-12-31"}, {0, 1}},
      {{"12-31-1993", "1994-01-01", "1993-12-31"},
       {"1993-12-31", "1993-12-31", "1994-01-01"},
       {0, 2, 1}},
      {{"JAN-5", "feb-5"}, {"feb-5", "JAN-5"}, {1, 0}},          // folded order
      {{"1994-1-1", "1994-1"}, {"1994-1", "1994-1-1"}, {1, 0}},  // prefix
      {{"\xE9", "z"}, {"z", "\xE9"}, {1, 0}},  // bytes compare unsigned
  };
  for (const Case& c : cases) {
    Store s;
    for (size_t i = 0; i < c.added.size(); ++i) {
      // The inbound count serves as a tag holding the row's original position. Rows that end up
      // with equal texts could not be told apart otherwise, and the stable order could not be
      // checked.
      s.dates[s.dates.add(c.added[i])].echo_in = static_cast<uint32_t>(i);
    }
    normalise_dates(s);
    std::vector<std::string> dates;
    std::vector<int> from;
    for (int i = 0; i < s.dates.count(); ++i) {
      dates.push_back(s.dates[i].date);
      from.push_back(static_cast<int>(s.dates[i].echo_in));
    }
    EXPECT_EQ(dates, c.dates) << c.added[0];
    EXPECT_EQ(from, c.added_position) << c.added[0];
  }
}

// Equal texts must keep the order they were added in, here with enough rows that a sort which is
// stable only for short inputs would show.
TEST(NormaliseDates, ManySpellingsOfEachDayStayInInsertionOrder) {
  Store s;
  // Thirty days, latest first, each in three spellings that all become the
  // same text.
  std::vector<std::string> spellings;
  for (int day = 30; day >= 1; --day) {
    spellings.push_back(format("1994-01-%02d", day));
    spellings.push_back(format("01-%02d-1994", day));
    spellings.push_back(format("1-%d-1994", day));
  }
  for (size_t i = 0; i < spellings.size(); ++i) {
    s.dates[s.dates.add(spellings[i])].echo_in = static_cast<uint32_t>(i);
  }
  normalise_dates(s);
  ASSERT_EQ(s.dates.count(), 90);
  for (int j = 0; j < 90; ++j) {
    // Three rows in a run share a day, so rows 0 to 2 are day 1 and rows 87 to 89 are day 30.
    const int day = j / 3 + 1;
    EXPECT_EQ(s.dates[j].date, format("1994-01-%02d", day)) << j;
    // Day 30 was added first, so day d began at position (30 - d) * 3. Row 0 is the first spelling
    // of day 1 and must carry 29 * 3 + 0 = 87.
    EXPECT_EQ(s.dates[j].echo_in, static_cast<uint32_t>((30 - day) * 3 + j % 3))
        << j;
  }
}

// Lookups after the sort must go by the rewritten texts: the old spelling is gone, and where two
// rows now share a text the lower position is returned. The later day moves to 2 behind both of
// them.
TEST(NormaliseDates, LookupsSeeTheNewTextsFirstEntryFirst) {
  Store s;
  s.dates.add("12-31-1993");
  s.dates.add("1994-01-01");
  s.dates.add("1993-12-31");
  normalise_dates(s);
  EXPECT_EQ(s.dates.find("12-31-1993"), -1);
  EXPECT_EQ(s.dates.find("1993-12-31"), 0);
  EXPECT_EQ(s.dates.find("1994-01-01"), 2);
}

// Counts `amount` inbound echomail for `area` on `day`, as the log reader
// does.
void count_in(Store& s, int day, std::string_view area, uint32_t amount) {
  AreaStats& a = s.areas[s.areas.find_or_add(area)];
  a.echo_in += amount;
  // The area's total above counts every day, but the daily array has slots only for the first
  // kDailySlots positions. Without this test a later day would write past its end.
  if (day < kDailySlots) a.daily_in[day] += amount;
}

// A daily slot belongs to the date row at the same position, so sorting the dates must move the
// slots of every area in the same way. Area A is filled as 30, 10, 20 for days 3, 1, 2 and must
// read 10, 20, 30 afterwards. B has nothing on day 1, so its zero has to move too.
TEST(NormaliseDates, DailySlotsFollowTheirDays) {
  Store s;
  int day = s.dates.add("01-03-1994");
  count_in(s, day, "A", 30);
  count_in(s, day, "B", 3);
  day = s.dates.add("1994-01-01");
  count_in(s, day, "A", 10);
  day = s.dates.add("01-02-1994");
  count_in(s, day, "A", 20);
  count_in(s, day, "B", 2);
  s.areas.add("C");  // never counted
  normalise_dates(s);
  ASSERT_EQ(s.dates[0].date, "1994-01-01");
  ASSERT_EQ(s.dates[1].date, "1994-01-02");
  ASSERT_EQ(s.dates[2].date, "1994-01-03");
  const std::vector<std::vector<uint32_t>> expected = {
      {10, 20, 30}, {0, 2, 3}, {0, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    std::vector<uint32_t> got(s.areas[i].daily_in.begin(),
                              s.areas[i].daily_in.begin() + 3);
    EXPECT_EQ(got, expected[i]) << s.areas[i].name;
    for (int j = 3; j < kDailySlots; ++j) EXPECT_EQ(s.areas[i].daily_in[j], 0u);
  }
  // Moving slots must not touch the total: 30 + 10 + 20.
  EXPECT_EQ(s.areas[0].echo_in, 60u);
}

TEST(NormaliseDates, DayWithoutASlotBringsZero) {
  Store s;
  // Days 1994-02-01 .. 1994-02-40 take positions 0-39, each counting its
  // day number; the day at position 40 sorts first and had no slot.
  for (int day = 1; day <= kDailySlots; ++day) {
    count_in(s, s.dates.add(format("1994-02-%02d", day)), "AREA",
             static_cast<uint32_t>(day));
  }
  // This is row 40, one past the last slot, so its 1000 goes into the total only.
  count_in(s, s.dates.add("1994-01-31"), "AREA", 1000);
  normalise_dates(s);
  const AreaStats& a = s.areas[0];
  EXPECT_EQ(s.dates[0].date, "1994-01-31");
  // The day that is now first never had daily numbers, so its slot must be zero and not what
  // another day left there.
  EXPECT_EQ(a.daily_in[0], 0u);
  for (int j = 1; j < kDailySlots; ++j) {
    // The February days have moved up by one, so slot j holds day j. Day 40 is pushed to row 40
    // and its number drops out of the array.
    EXPECT_EQ(a.daily_in[j], static_cast<uint32_t>(j)) << "slot " << j;
  }
  // The total still holds all the days: 1 + 2 + ... + 40 = 820, plus the 1000.
  EXPECT_EQ(a.echo_in, 1000u + 820u);
}

// The texts as added would sort the other way round, "01-01-1994" before "12-31-1993". Once
// rewritten they are already in order, so the slots must stay where they are.
TEST(NormaliseDates, SortedDaysKeepTheirSlots) {
  Store s;
  count_in(s, s.dates.add("12-31-1993"), "A", 1);
  count_in(s, s.dates.add("01-01-1994"), "A", 2);
  normalise_dates(s);
  EXPECT_EQ(s.areas[0].daily_in[0], 1u);
  EXPECT_EQ(s.areas[0].daily_in[1], 2u);
}

std::vector<std::pair<std::string, uint32_t>> dupes_of(const Store& s,
                                                       int node) {
  // List entries hold tag ids, which mean something only together with the tag texts of the same
  // store.
  std::vector<std::pair<std::string, uint32_t>> list;
  for (const DupeEntry& e : s.nodes[node].dupe_list.entries()) {
    list.emplace_back(s.dupe_tags.text(e.tag), e.dupes);
  }
  return list;
}

// Counts for one tag are summed in the entry made when the tag was first seen, so B comes first
// with 2 + 3 = 5. Each node has its own list, though the tag ids are shared across the store.
TEST(DupeList, OneEntryPerExactTagInFirstSeenOrder) {
  Store s;
  s.nodes.add("2:280/1");
  s.nodes.add("local/unk");
  EXPECT_TRUE(s.nodes[0].dupe_list.empty());
  add_dupe(s, 0, 2, "B");
  add_dupe(s, 0, 1, "A");
  add_dupe(s, 0, 3, "B");
  add_dupe(s, 0, 4, "b");  // tags compare with case
  add_dupe(s, 1, 7, "B");
  add_dupe(s, 0, 0, "C");  // a history pair of 0 still makes its entry
  using List = std::vector<std::pair<std::string, uint32_t>>;
  EXPECT_EQ(dupes_of(s, 0), (List{{"B", 5}, {"A", 1}, {"b", 4}, {"C", 0}}));
  EXPECT_EQ(dupes_of(s, 1), (List{{"B", 7}}));
}

TEST(DupeList, LongListsStillSumPerTag) {
  Store s;
  s.nodes.add("1:1/1");
  std::vector<std::pair<std::string, uint32_t>> expected;
  for (int i = 0; i < 40; ++i) {
    add_dupe(s, 0, static_cast<uint32_t>(i), format("AREA%02d", i));
    expected.emplace_back(format("AREA%02d", i), i);
  }
  // Running backwards over known tags shows that a later count changes the sum but not the place
  // of an entry.
  for (int i = 39; i >= 0; --i) {
    add_dupe(s, 0, 1000, format("AREA%02d", i));
    expected[i].second += 1000;
  }
  add_dupe(s, 0, 5, "area07");
  add_dupe(s, 0, 5, "area07");
  expected.emplace_back("area07", 10);
  add_dupe(s, 0, 4294967295u, "AREA01");  // wraps: 1001 - 1
  expected[1].second = 1000;
  EXPECT_EQ(dupes_of(s, 0), expected);
}

}  // namespace
}  // namespace rendo
