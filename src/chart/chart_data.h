// The history as the charts see it: the days of the period with every
// number of their date records, the areas and links with their totals over
// the period, each area's inbound messages per day where the history keeps
// them, and the system's own address.
//
// Every history file is read into a store of its own and folded into one
// ChartData, so that a history of many files (one a month, say) may span
// more days than one store holds; the per-area numbers of single days come
// from every block, each of which keeps them for its own first 40 days.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_reader.h"
#include "platform/console.h"
#include "store/store.h"

namespace rendo {

// A calendar day counted from 1970-01-01 (negative before it).
using DayNumber = int32_t;

struct CivilDate {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
};

DayNumber day_number(CivilDate date);
CivilDate civil_date(DayNumber day);
// 0 for Monday to 6 for Sunday.
int weekday(DayNumber day);
// "YYYY-MM-DD" in digits, whether or not a real day.
bool looks_like_day(std::string_view text);
// "YYYY-MM-DD" with a real month and day; anything else is false.
bool parse_day(std::string_view text, DayNumber* day);
// "YYYY-MM-DD".
std::string day_text(DayNumber day);

// The sixteen numbers of a date record, summed over files in 64 bits.
using DayNumbers = DayCountersOf<uint64_t>;

struct DayRecord {
  DayNumber day = 0;
  // first_time the earliest and last_time the latest of every record of the
  // day, the other numbers summed.
  DayNumbers numbers{};
  // Every record of this day came with per-area numbers (the history keeps
  // them for the first 40 days of each block only).
  bool area_numbers = true;
};

// An area's inbound messages of one day. (Named apart from the log
// reader's DayCount: two types of one name in one namespace break the one
// definition rule, and their vectors' code is then shared by the linker.)
struct ChartDayCount {
  DayNumber day;
  uint64_t count;
};

struct AreaTotals {
  std::string tag;
  uint64_t echo_in = 0;
  uint64_t echo_sent = 0;
  uint64_t dupes = 0;
  // Inbound messages of the days that have per-area numbers; ascending,
  // without zeros.
  std::vector<ChartDayCount> daily;
};

// packet_bytes_to over every file read, whatever the period.
struct LinkTotals : NodeCountersOf<uint64_t> {
  std::string address;
};

// The days to chart, both ends included.
struct DayRange {
  static constexpr DayNumber kOpenStart = INT32_MIN;
  static constexpr DayNumber kOpenEnd = INT32_MAX;
  DayNumber first = kOpenStart;
  DayNumber last = kOpenEnd;
  bool limited() const { return first != kOpenStart || last != kOpenEnd; }
  bool holds(DayNumber day) const { return first <= day && day <= last; }
};

struct ChartData {
  std::string system_address;
  // The days of the period that have a date record, ascending.
  std::vector<DayRecord> days;
  // Areas with traffic in the period, busiest first (inbound, then
  // duplicates, descending; then by tag).
  std::vector<AreaTotals> areas;
  // Addresses that sent echomail or duplicates, in the same order.
  std::vector<LinkTotals> links;
  int files_read = 0;
  // Date records outside the period.
  int days_outside = 0;
  // Files with days both inside and outside the period: their areas count
  // only the per-day numbers of the days inside, their links not at all.
  int files_cut = 0;
  // Date texts that are no calendar day; their days are not charted.
  std::vector<std::string> odd_dates;
};

// Folds history files, one at a time, into a ChartData: each is read with
// the builder as its BlockDays, then its store is added.
class ChartBuilder : public BlockDays {
 public:
  explicit ChartBuilder(DayRange range);
  void date_in_block(int date, int position) override;
  void area_day(int area, int date, uint32_t count) override;
  void add(const Store& store);
  // The days, areas and links sorted, the system address chosen.
  ChartData finish();

 private:
  int area_entry(std::string_view tag);
  int link_entry(std::string_view address);

  // What the blocks of the file being read gave beyond its store: the
  // per-area numbers of their days (not zero), and the store dates that
  // have a record without them.
  struct FileDay {
    int area;
    int date;
    uint32_t count;
  };
  std::vector<FileDay> file_days_;
  std::vector<char> file_unkept_;

  DayRange range_;
  std::vector<DayRecord> days_;
  std::vector<AreaTotals> areas_;
  std::vector<LinkTotals> links_;  // in the order the files met them
  std::vector<std::pair<std::string, int>> area_keys_;
  std::vector<std::pair<std::string, int>> link_keys_;
  int files_read_ = 0;
  int days_outside_ = 0;
  int files_cut_ = 0;
  std::vector<std::string> odd_dates_;
};

// Reads every history file matching `pattern` (a DOS pattern), each into a
// store of its own, and folds them. No match, or a file that cannot be
// opened, ends the program.
ChartData read_chart_data(std::string_view pattern, DayRange range,
                          Console& console);

// The system_address of the links, the address the reports are titled
// for.
std::string system_address(const std::vector<LinkTotals>& links);

// The sums of the period's days; first_time the earliest, last_time the
// latest.
DayNumbers period_totals(const ChartData& data);

// How many days a chart column stands for, finest first.
enum class Step { kDay, kWeek, kMonth, kYear, kDecade, kCentury };

// "day", "week", "month", "year", "decade", "century".
const char* step_name(Step step);

// The finest step at which the days from `first` to `last` take at most
// `max_columns` columns; centuries when none does. Any two days of four-digit
// years take at most 100 centuries.
Step choose_step(DayNumber first, DayNumber last, int max_columns);
// The first day of the column that holds `day`: itself, the Monday of its
// week, the first of its month, or the 1st of January of its year, decade
// or century.
DayNumber step_start(DayNumber day, Step step);
// The first day of the next column.
DayNumber step_next(DayNumber start, Step step);

// One column of the traffic chart.
struct TrafficColumn {
  DayNumber start = 0;
  DayNumber end = 0;     // the first day after the column
  int record_days = 0;   // 0: a gap, no date record
  uint64_t echo_in = 0;  // summed over the column's days
  uint64_t echo_sent = 0;
  uint64_t dupes = 0;
};

// Every column from the period's first day to its last, gaps included.
std::vector<TrafficColumn> traffic_columns(const ChartData& data, Step step);

// Inbound messages per area and column, for the areas that head
// ChartData::areas.
struct HeatMap {
  Step step = Step::kDay;
  std::vector<DayNumber> starts;  // of each column
  DayNumber end = 0;              // the first day after the last column
  // A column has numbers when one of its days has per-area numbers, and a
  // record when one of its days has a date record.
  std::vector<bool> kept;
  std::vector<bool> recorded;
  std::vector<std::vector<uint64_t>> cells;  // [row][column]
  uint64_t max = 0;
};

// The columns run from the first to the last day of the period that has
// per-area numbers, at the finest step that takes at most `max_columns`;
// no such day gives no columns.
HeatMap heat_map(const ChartData& data, int rows, int max_columns);

}  // namespace rendo
