// The data side of the charts on histories that rendo itself writes with
// -l: the days and their numbers, areas and links over the period, per-day
// area numbers, the period cut by a range, and the columns of days, weeks
// and months. Every expected number is worked out from the logs below.
#include "chart/chart_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::expect_exit;
using testing::on_console;
using testing::run_rendo;
using testing::ScratchDir;
using testing::write_file;

// 1994-03-07 (a Monday), 03-08 and 03-10 of 2:250/10, fed by 2:250/1 and
// 2:250/3; 03-09 has no run. The 03-08 packet without an origin brings
// GAMMA's 3 messages from local/unk; DELTA has duplicates only.
//   03-07: in 16, sent 28, dupes 3, bundle 1000 b, 2 packets 3600 b,
//          netmail in 1, 300 s toss and scan, 02:00:00-02:05:00
//   03-08: in 11, sent 10, 2 packets 1000 b, 60 s, 03:00:00-03:01:00
//   03-10: in 6, sent 6, dupes 4, 1 packet 2000 b, netmail out 2, 120 s,
//          04:00:00-04:02:00
const char kWeekLog[] =
    "B 03-07-1994 02:00:00 Vorn begin\n"
    "& Unpacking 00000001.MO0; 1000b\n"
    "@ Processing 00000001.PKT S=3000b D=2:250/10 O=2:250/1\n"
    "+ E ALPHA ........ 10 (Sent=20) (Dupes=1)\n"
    "+ E BETA ......... 4 (Sent=4)\n"
    "@ Processing 00000002.PKT S=600b D=2:250/10 O=2:250/3\n"
    "+ E ALPHA ........ 2 (Sent=4) (Dupes=2)\n"
    "# Netmail ....... 1\n"
    "* Totals (EMail=16) (Sent=28) (Dupes=3)\n"
    "E 03-07-1994 02:05:00 (300 sec)\n"
    "B 03-08-1994 03:00:00 Vorn begin\n"
    "@ Processing 00000003.PKT S=900b D=2:250/10 O=2:250/1\n"
    "+ E BETA ......... 7 (Sent=7)\n"
    "+ E GAMMA ........ 1 (Sent=0)\n"
    "@ Processing 00000004.PKT S=100b D=2:250/10\n"
    "+ E GAMMA ........ 3 (Sent=3)\n"
    "* Totals (EMail=11) (Sent=10)\n"
    "E 03-08-1994 03:01:00 (60 sec)\n"
    "B 03-10-1994 04:00:00 Vorn begin\n"
    "@ Processing 00000005.PKT S=2000b D=2:250/10 O=2:250/3\n"
    "+ E ALPHA ........ 6 (Sent=6)\n"
    "+ E DELTA ........ 0 (Sent=0) (Dupes=4)\n"
    "% PACK: Sent ....... 2\n"
    "* Totals (EMail=6) (Sent=6) (Dupes=4)\n"
    "E 03-10-1994 04:02:00 (120 sec)\n";

// 03-10 once more, earlier in the day (01:00:00-01:00:30), and 03-14, a
// toss only.
const char kLaterLog[] =
    "B 03-10-1994 01:00:00 Vorn begin\n"
    "@ Processing 00000006.PKT S=500b D=2:250/10 O=2:250/1\n"
    "+ E ALPHA ........ 1 (Sent=1)\n"
    "* Totals (EMail=1) (Sent=1)\n"
    "E 03-10-1994 01:00:30 (30 sec)\n"
    "B 03-14-1994 05:00:00 Vorn begin\n"
    "@ Processing 00000007.PKT S=700b D=2:250/10 O=2:250/3\n"
    "+ E EPSILON ...... 9 (Sent=0) (Dupes=1)\n"
    "* Totals (EMail=9) (Sent=0) (Dupes=1)\n"
    "E 03-14-1994 05:00:40 (40 sec)\n";

DayNumber day(const char* text) {
  DayNumber d = 0;
  EXPECT_TRUE(parse_day(text, &d)) << text;
  return d;
}

class ChartDataTest : public ::testing::Test {
 protected:
  // Appends the log's statistics to `history` with rendo -l.
  void append(const std::string& log, const std::string& history) {
    write_file("VORN.LOG", log);
    ASSERT_EQ(run_rendo({"VORN.LOG", "-l" + history, "-rx"}).status, 0);
  }
  ChartData read(const std::string& pattern, DayRange range = {}) {
    return read_chart_data(pattern, range, console_);
  }

  ScratchDir dir_;
  Console console_;
};

struct AreaRow {
  std::string tag;
  uint64_t in, sent, dupes;
  std::vector<std::pair<std::string, uint64_t>> daily;
};

std::vector<AreaRow> rows_of(const ChartData& data) {
  std::vector<AreaRow> rows;
  for (const AreaTotals& a : data.areas) {
    AreaRow r{a.tag, a.echo_in, a.echo_sent, a.dupes, {}};
    for (const ChartDayCount& c : a.daily)
      r.daily.push_back({day_text(c.day), c.count});
    rows.push_back(r);
  }
  return rows;
}

void expect_areas(const ChartData& data, const std::vector<AreaRow>& expected) {
  const std::vector<AreaRow> rows = rows_of(data);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].tag);
    EXPECT_EQ(rows[i].tag, expected[i].tag);
    EXPECT_EQ(rows[i].in, expected[i].in);
    EXPECT_EQ(rows[i].sent, expected[i].sent);
    EXPECT_EQ(rows[i].dupes, expected[i].dupes);
    EXPECT_EQ(rows[i].daily, expected[i].daily);
  }
}

std::string links_of(const ChartData& data) {
  std::string out;
  for (const LinkTotals& l : data.links) {
    out += format("%s in %llu dupes %llu; ", l.address.c_str(),
                  static_cast<unsigned long long>(l.echo_in),
                  static_cast<unsigned long long>(l.dupes));
  }
  return out;
}

// The same two logs as two blocks of one file and as two files: the days,
// areas and links add up alike, and a day in both (03-10) is one day.
TEST_F(ChartDataTest, BlocksAndFilesAddUpAlike) {
  append(kWeekLog, "ONE.DAT");
  append(kLaterLog, "ONE.DAT");
  append(kWeekLog, "W1.DAT");
  append(kLaterLog, "W2.DAT");
  for (const char* pattern : {"ONE.DAT", "W?.DAT"}) {
    SCOPED_TRACE(pattern);
    const ChartData data = read(pattern);
    EXPECT_EQ(data.system_address, "2:250/10");
    EXPECT_EQ(data.files_cut, 0);
    EXPECT_TRUE(data.odd_dates.empty());
    ASSERT_EQ(data.days.size(), 4u);
    EXPECT_EQ(day_text(data.days[0].day), "1994-03-07");
    EXPECT_EQ(day_text(data.days[1].day), "1994-03-08");
    EXPECT_EQ(day_text(data.days[2].day), "1994-03-10");
    EXPECT_EQ(day_text(data.days[3].day), "1994-03-14");
    // first, last, in, sent, dupes, bundle bytes, bundles, packet bytes,
    // packets, run time, runs, net in, net out, toss, scan, toss and scan.
    EXPECT_EQ(data.days[0].numbers,
              (DayNumbers{7200, 7500, 16, 28, 3, 1000, 1, 3600, 2, 300, 1, 1, 0,
                          0, 0, 300}));
    EXPECT_EQ(data.days[1].numbers,
              (DayNumbers{10800, 10860, 11, 10, 0, 0, 0, 1000, 2, 60, 1, 0, 0,
                          0, 0, 60}));
    // Both runs of 03-10: the earlier start, the later end, the sums.
    EXPECT_EQ(data.days[2].numbers,
              (DayNumbers{3600, 14520, 7, 7, 4, 0, 0, 2500, 2, 150, 2, 0, 2, 0,
                          0, 150}));
    EXPECT_EQ(data.days[3].numbers,
              (DayNumbers{18000, 18040, 9, 0, 1, 0, 0, 700, 1, 40, 1, 0, 0, 40,
                          0, 0}));
    for (const DayRecord& r : data.days) EXPECT_TRUE(r.area_numbers);

    const DayNumbers totals = period_totals(data);
    EXPECT_EQ(totals.first_time, 3600u);
    EXPECT_EQ(totals.last_time, 18040u);
    EXPECT_EQ(totals.echo_in, 43u);
    EXPECT_EQ(totals.echo_sent, 45u);
    EXPECT_EQ(totals.dupes, 8u);
    EXPECT_EQ(totals.runs, 5u);

    // Busiest first; DELTA, with duplicates only, last.
    expect_areas(data,
                 {{"ALPHA", 19, 31, 3, {{"1994-03-07", 12}, {"1994-03-10", 7}}},
                  {"BETA", 11, 11, 0, {{"1994-03-07", 4}, {"1994-03-08", 7}}},
                  {"EPSILON", 9, 0, 1, {{"1994-03-14", 9}}},
                  {"GAMMA", 4, 3, 0, {{"1994-03-08", 4}}},
                  {"DELTA", 0, 0, 4, {}}});
    // 2:250/10, to which every packet went, sent nothing and is left out.
    EXPECT_EQ(links_of(data),
              "2:250/1 in 23 dupes 1; 2:250/3 in 17 dupes 7; "
              "local/unk in 3 dupes 0; ");
  }
}

// A period that cuts files: a file wholly inside counts whole, one partly
// inside counts its areas' per-day numbers of the days inside (without
// duplicates) and none of its links.
TEST_F(ChartDataTest, PeriodCutsFiles) {
  append(kWeekLog, "W1.DAT");
  append(kLaterLog, "W2.DAT");

  DayRange middle{day("1994-03-08"), day("1994-03-10")};
  ChartData data = read("W?.DAT", middle);
  ASSERT_EQ(data.days.size(), 2u);
  EXPECT_EQ(day_text(data.days[0].day), "1994-03-08");
  EXPECT_EQ(data.days[1].numbers.echo_in, 7u);
  EXPECT_EQ(data.files_cut, 2);
  EXPECT_EQ(data.days_outside, 2);
  // ALPHA and BETA tie: by tag.
  expect_areas(data, {{"ALPHA", 7, 0, 0, {{"1994-03-10", 7}}},
                      {"BETA", 7, 0, 0, {{"1994-03-08", 7}}},
                      {"GAMMA", 4, 0, 0, {{"1994-03-08", 4}}}});
  EXPECT_EQ(links_of(data), "");
  // The system's address does not depend on the period.
  EXPECT_EQ(data.system_address, "2:250/10");

  // W1 lies wholly inside, W2 only with 03-10.
  data = read("W?.DAT", {DayRange::kOpenStart, day("1994-03-10")});
  ASSERT_EQ(data.days.size(), 3u);
  EXPECT_EQ(data.files_cut, 1);
  expect_areas(data,
               {{"ALPHA", 19, 30, 3, {{"1994-03-07", 12}, {"1994-03-10", 7}}},
                {"BETA", 11, 11, 0, {{"1994-03-07", 4}, {"1994-03-08", 7}}},
                {"GAMMA", 4, 3, 0, {{"1994-03-08", 4}}},
                {"DELTA", 0, 0, 4, {}}});
  EXPECT_EQ(links_of(data),
            "2:250/1 in 22 dupes 1; 2:250/3 in 8 dupes 6; "
            "local/unk in 3 dupes 0; ");

  // W1 lies wholly outside and adds nothing.
  data = read("W?.DAT", {day("1994-03-11"), DayRange::kOpenEnd});
  ASSERT_EQ(data.days.size(), 1u);
  expect_areas(data, {{"EPSILON", 9, 0, 0, {{"1994-03-14", 9}}}});

  data = read("W?.DAT", {day("1994-03-11"), day("1994-03-13")});
  EXPECT_TRUE(data.days.empty());
  EXPECT_EQ(data.days_outside, 5);
}

// The history keeps per-area numbers for the first 40 days of a block: the
// days after them are charted, but have none.
TEST_F(ChartDataTest, PerAreaNumbersOfTheFirstFortyDays) {
  std::string log;
  for (int i = 0; i < 45; ++i) {
    const CivilDate d = civil_date(day("1994-01-01") + i);
    const std::string date = format("%02d-%02d-%04d", d.month, d.day, d.year);
    log += "B " + date + " 02:00:00 Vorn begin\n";
    log += "@ Processing 00000001.PKT S=100b D=1:1/1 O=1:1/2\n";
    log += format("+ E AREA ..... %d (Sent=0)\n", i + 1);
    log += "E " + date + " 02:00:10 (10 sec)\n";
  }
  append(log, "LONG.DAT");
  const ChartData data = read("LONG.DAT");
  ASSERT_EQ(data.days.size(), 45u);
  EXPECT_TRUE(data.days[39].area_numbers);
  EXPECT_FALSE(data.days[40].area_numbers);
  ASSERT_EQ(data.areas.size(), 1u);
  EXPECT_EQ(data.areas[0].echo_in, 45u * 46u / 2);
  ASSERT_EQ(data.areas[0].daily.size(), 40u);
  EXPECT_EQ(data.areas[0].daily.back().count, 40u);

  // The heat map covers those 40 days, a column each.
  const HeatMap map = heat_map(data, 10, 100);
  EXPECT_EQ(map.step, Step::kDay);
  ASSERT_EQ(map.starts.size(), 40u);
  EXPECT_EQ(day_text(map.starts.front()), "1994-01-01");
  EXPECT_EQ(day_text(map.end), "1994-02-10");
  ASSERT_EQ(map.cells.size(), 1u);
  EXPECT_EQ(map.cells[0][0], 1u);
  EXPECT_EQ(map.cells[0][39], 40u);
  EXPECT_EQ(map.max, 40u);

  // By week (Mondays; 1994-01-01 was a Saturday): 2 days, then six weeks
  // of seven, the last of 1994-02-07 to 02-09 with 3 days.
  const HeatMap weeks = heat_map(data, 10, 7);
  EXPECT_EQ(weeks.step, Step::kWeek);
  ASSERT_EQ(weeks.starts.size(), 7u);
  EXPECT_EQ(day_text(weeks.starts[0]), "1993-12-27");
  EXPECT_EQ(weeks.cells[0][0], 1u + 2u);
  EXPECT_EQ(weeks.cells[0][1], 3u + 4 + 5 + 6 + 7 + 8 + 9);
  EXPECT_EQ(weeks.cells[0][6], 38u + 39 + 40);
}

// A year of weekly blocks, as a nightly job appending every week makes it:
// each block keeps the per-area numbers of its own days, whatever place
// they take among the file's 364, so the heat map covers the year and the
// spring takes its areas from its own days.
TEST_F(ChartDataTest, AYearOfWeeklyBlocks) {
  const DayNumber monday = day("1994-01-03");
  const DayNumber spring = day("1994-03-01"), summer = day("1994-06-01");
  for (int week = 0; week < 52; ++week) {
    std::string log;
    for (DayNumber d = monday + week * 7; d < monday + week * 7 + 7; ++d) {
      const CivilDate c = civil_date(d);
      const std::string date = format("%02d-%02d-%04d", c.month, c.day, c.year);
      log += "B " + date + " 02:00:00 Vorn begin\n";
      log += "@ Processing 00000001.PKT S=100b D=1:1/1 O=1:1/2\n";
      log += "+ E DAILY ..... 1 (Sent=0)\n";
      if (d >= spring && d < summer) log += "+ E SPRING .... 2 (Sent=0)\n";
      log += "E " + date + " 02:00:10 (10 sec)\n";
    }
    append(log, "YEAR.DAT");
  }
  ChartData data = read("YEAR.DAT");
  ASSERT_EQ(data.days.size(), 364u);
  const HeatMap map = heat_map(data, 20, 140);
  EXPECT_EQ(map.step, Step::kWeek);
  ASSERT_EQ(map.starts.size(), 52u);
  EXPECT_EQ(day_text(map.starts.front()), "1994-01-03");
  EXPECT_EQ(day_text(map.end - 1), "1995-01-01");
  ASSERT_EQ(map.cells.size(), 2u);  // DAILY, then SPRING
  for (size_t col = 0; col < 52; ++col) {
    EXPECT_TRUE(map.kept[col]) << col;
    EXPECT_EQ(map.cells[0][col], 7u) << col;
  }

  data = read("YEAR.DAT", {spring, summer - 1});
  ASSERT_EQ(data.days.size(), 92u);
  EXPECT_EQ(data.files_cut, 1);
  ASSERT_EQ(data.areas.size(), 2u);
  EXPECT_EQ(data.areas[0].tag, "SPRING");
  EXPECT_EQ(data.areas[0].echo_in, 2u * 92);
  ASSERT_EQ(data.areas[0].daily.size(), 92u);
  EXPECT_EQ(day_text(data.areas[0].daily[91].day), "1994-05-31");
  EXPECT_EQ(data.areas[0].daily[91].count, 2u);
  EXPECT_EQ(data.areas[1].echo_in, 92u);
  EXPECT_EQ(heat_map(data, 20, 140).starts.size(), 92u);  // a day each
}

TEST_F(ChartDataTest, TrafficColumnsOfDaysWeeksAndMonths) {
  append(kWeekLog, "ONE.DAT");
  append(kLaterLog, "ONE.DAT");
  const ChartData data = read("ONE.DAT");

  // 03-07 to 03-14, gaps on 03-09 and 03-11 to 03-13.
  std::vector<TrafficColumn> days = traffic_columns(data, Step::kDay);
  ASSERT_EQ(days.size(), 8u);
  std::string seen;
  for (const TrafficColumn& c : days) {
    seen += format("%d:%llu/%llu/%llu ", c.record_days,
                   static_cast<unsigned long long>(c.echo_in),
                   static_cast<unsigned long long>(c.echo_sent),
                   static_cast<unsigned long long>(c.dupes));
  }
  EXPECT_EQ(seen,
            "1:16/28/3 1:11/10/0 0:0/0/0 1:7/7/4 0:0/0/0 0:0/0/0 "
            "0:0/0/0 1:9/0/1 ");

  std::vector<TrafficColumn> weeks = traffic_columns(data, Step::kWeek);
  ASSERT_EQ(weeks.size(), 2u);
  EXPECT_EQ(day_text(weeks[0].start), "1994-03-07");
  EXPECT_EQ(day_text(weeks[0].end), "1994-03-14");
  EXPECT_EQ(weeks[0].record_days, 3);
  EXPECT_EQ(weeks[0].echo_in, 34u);
  EXPECT_EQ(weeks[1].record_days, 1);
  EXPECT_EQ(weeks[1].echo_in, 9u);

  std::vector<TrafficColumn> months = traffic_columns(data, Step::kMonth);
  ASSERT_EQ(months.size(), 1u);
  EXPECT_EQ(day_text(months[0].start), "1994-03-01");
  EXPECT_EQ(day_text(months[0].end), "1994-04-01");
  EXPECT_EQ(months[0].record_days, 4);
  EXPECT_EQ(months[0].echo_in, 43u);
}

TEST(ChartSteps, FinestStepThatFits) {
  struct Case {
    const char* first;
    const char* last;
    int columns;
    Step step;
  };
  const Case cases[] = {
      {"1994-01-01", "1994-01-07", 7, Step::kDay},
      {"1994-01-01", "1994-01-08", 7, Step::kWeek},  // 2 weeks
      {"1994-01-03", "1994-12-31", 300, Step::kWeek},
      {"1994-01-03", "1994-12-31", 52, Step::kWeek},   // Monday to a Saturday
      {"1994-01-01", "1994-12-31", 52, Step::kMonth},  // 53 weeks
      {"1990-01-01", "1999-12-31", 200, Step::kMonth},
      {"1990-01-01", "2009-12-31", 200, Step::kYear},    // 240 months
      {"1995-06-01", "2989-12-31", 100, Step::kDecade},  // 1990 to 2980
      {"1995-06-01", "2990-01-01", 100, Step::kCentury},
      // Any two days of four-digit years: a hundred centuries.
      {"0000-01-01", "9999-12-31", 100, Step::kCentury},
      {"0000-01-01", "9999-12-31", 1, Step::kCentury},  // none fits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_step(day(c.first), day(c.last), c.columns), c.step)
        << c.first << " " << c.last << " " << c.columns;
  }
  EXPECT_EQ(day_text(step_start(day("1994-01-01"), Step::kWeek)), "1993-12-27");
  EXPECT_EQ(day_text(step_start(day("1994-01-03"), Step::kWeek)), "1994-01-03");
  EXPECT_EQ(day_text(step_start(day("1996-02-29"), Step::kMonth)),
            "1996-02-01");
  EXPECT_EQ(day_text(step_next(day("1993-12-01"), Step::kMonth)), "1994-01-01");
  EXPECT_EQ(day_text(step_start(day("1999-12-31"), Step::kDecade)),
            "1990-01-01");
  EXPECT_EQ(day_text(step_start(day("0099-05-05"), Step::kCentury)),
            "0000-01-01");
  EXPECT_EQ(day_text(step_next(day("1900-01-01"), Step::kCentury)),
            "2000-01-01");
  EXPECT_EQ(day_text(step_next(day("1994-01-01"), Step::kYear)), "1995-01-01");
}

TEST(ChartDays, CalendarDaysOnly) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"1994-01-01", true},  {"1996-02-29", true},   {"2000-02-29", true},
      {"1900-02-29", false}, {"1994-02-29", false},  {"1994-13-01", false},
      {"1994-00-10", false}, {"1994-04-31", false},  {"1994-1-01", false},
      {"01-02-1994", false}, {"1994-01-01x", false}, {"", false},
      {"1994/01/01", false}, {"199a-01-01", false},
  };
  for (const Case& c : cases) {
    DayNumber d = 0;
    EXPECT_EQ(parse_day(c.text, &d), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(day_text(d), c.text);
    }
  }
  EXPECT_EQ(day_text(0), "1970-01-01");
  EXPECT_EQ(weekday(day("1994-01-03")), 0);  // a Monday
  EXPECT_EQ(weekday(day("1969-12-28")), 6);  // a Sunday
  EXPECT_EQ(day_text(day("1899-12-31") + 1), "1900-01-01");
}

TEST(ChartSystemAddress, FirstOfTheMostPacketBytes) {
  auto with = [](std::vector<std::pair<std::string, uint64_t>> bytes_to) {
    std::vector<LinkTotals> links;
    for (auto& [address, bytes] : bytes_to) {
      LinkTotals l;
      l.address = address;
      l.packet_bytes_to = bytes;
      links.push_back(l);
    }
    return system_address(links);
  };
  EXPECT_EQ(with({}), "");
  EXPECT_EQ(with({{"1:1/1", 0}, {"1:1/2", 0}}), "");
  EXPECT_EQ(with({{"1:1/1", 5}, {"1:1/2", 9}, {"1:1/3", 9}}), "1:1/2");
  EXPECT_EQ(with({{"1:1/1", 9}, {"1:1/2", 5}}), "1:1/1");
  EXPECT_EQ(with({{std::string(70, '7'), 1}}), std::string(63, '7'));
}

// Date texts that are no calendar day are not charted, and said so.
TEST_F(ChartDataTest, OddDatesAreLeftOut) {
  write_file("ODD.DAT",
             "\n0,1,1994-03-20,Rendo v1.0\n"
             "1,1994-03-07,0,0,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
             "1,TUESDAY,0,0,7,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
             "3,ALPHA,12,0,0,5,7\n");
  const ChartData data = read("ODD.DAT");
  ASSERT_EQ(data.days.size(), 1u);
  EXPECT_EQ(data.odd_dates, std::vector<std::string>{"TUESDAY"});
  // Without a period the file counts whole.
  expect_areas(data, {{"ALPHA", 12, 0, 0, {{"1994-03-07", 5}}}});
}

TEST_F(ChartDataTest, NoMatchingFileAndUnreadableFilesEndTheProgram) {
  expect_exit(1, [&] { read("NOTHERE*.DAT"); });
  EXPECT_EQ(console_.captured(), "cannot locate history filename matching (" +
                                     on_console("NOTHERE*.DAT") + ")\n");

  // The search finds the file, but it cannot be opened: on POSIX the
  // backslash is a path separator to the program; on Windows another
  // program holds the file without sharing it.
  const std::string unreadable = testing::kOnWindows ? "AB.DAT" : "A\\B.DAT";
  write_file(unreadable, "");
  testing::HeldWithoutSharing held(unreadable);
  if (testing::kOnWindows) {
    ASSERT_TRUE(held.holds());
  }
  Console console;
  expect_exit(1, [&] { read_chart_data("*.DAT", {}, console); });
  EXPECT_EQ(console.captured(), "can't open history file (" +
                                    on_console(unreadable) + ") for read.\n");
}

}  // namespace
}  // namespace rendo
