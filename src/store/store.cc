/*
 * Works on the store's tables for the readers: it folds times into days, finds or adds days,
 * records duplicates and puts the dates in order. Running out of room ends the run in
 * find_or_add_day, but comes back as false from add_dupe. normalise_dates gives days new
 * positions, so a day index taken before it must not be used afterwards. Pointers to the DateStats
 * themselves stay good, because only their owning pointers move.
 */
#include "store/store.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>

#include "platform/ascii.h"
#include "platform/scan.h"

namespace rendo {

void note_time_of_day(DayCounters& day, std::string_view time) {
  uint32_t t;
  if (read_time_of_day(time, &t)) note_seconds_of_day(day, t);
}

bool read_time_of_day(std::string_view time, uint32_t* seconds) {
  uint32_t h, m, s;
  size_t pos = 0;
  // Each separator is read only after the size test, so a text that stops early gives false.
  // "1:2:3" gives (60 + 2) * 60 + 3 = 3723.
  if (!scan_u32(time, &pos, &h) || pos >= time.size() || time[pos++] != ':' ||
      !scan_u32(time, &pos, &m) || pos >= time.size() || time[pos++] != ':' ||
      !scan_u32(time, &pos, &s)) {
    return false;
  }
  *seconds = (h * 60u + m) * 60u + s;
  return true;
}

void note_seconds_of_day(DayCounters& day, uint32_t seconds) {
  // Two separate tests, since one time can be both the earliest and the latest of its day.
  if (seconds < day.first_time) day.first_time = seconds;
  if (seconds > day.last_time) day.last_time = seconds;
}

namespace {

// "%d-%d-%d" with a first number of at most 12 becomes "%4d-%02d-%02d" of
// the year, month and day; anything else, or a rewrite that would not fit
// the date field, stays as it is.
void rewrite_month_first(std::string* date) {
  int32_t a, b, c;
  size_t pos = 0;
  if (!scan_i32(*date, &pos, &a) || pos >= date->size() ||
      (*date)[pos++] != '-' || !scan_i32(*date, &pos, &b) ||
      pos >= date->size() || (*date)[pos++] != '-' ||
      !scan_i32(*date, &pos, &c)) {
    return;
  }
  // "12-31-1993" has a = 12 and is rewritten; "1993-12-31" has a = 1993 and stays, so a second
  // call does not change it back.
  if (a > 12) return;
  std::string rewritten = format("%4d-%02d-%02d", c, a, b);
  if (rewritten.size() <= kDateTextMax) *date = rewritten;
}

}  // namespace

void normalise_dates(Store& store) {
  const int n = store.dates.count();
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  store.dates.reorder([&](std::vector<std::unique_ptr<DateStats>>& rows) {
    for (auto& row : rows) rewrite_month_first(&row->date);
    // Sorts positions and leaves the rows in place, so that order[j] ends up as the old position
    // of the day now at j. The daily slots below need that mapping.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
      return compare_folded(rows[x]->date, rows[y]->date) < 0;
    });
    std::vector<std::unique_ptr<DateStats>> sorted(n);
    for (int j = 0; j < n; ++j) sorted[j] = std::move(rows[order[j]]);
    rows = std::move(sorted);
  });
  bool moved = false;
  for (int j = 0; j < n; ++j) moved = moved || order[j] != j;
  if (!moved) return;
  // A day keeps its inbound counts wherever the sort puts it; a day that
  // had no slot (position 40 or later) brings none.
  const int slots = std::min(n, kDailySlots);
  for (int i = 0; i < store.areas.count(); ++i) {
    AreaStats& area = store.areas[i];
    // A copy, because the loop overwrites slots that a later j still has to read: with order {1,
    // 0}, counts {5, 9} become {9, 5}.
    std::array<uint32_t, kDailySlots> before = area.daily_in;
    for (int j = 0; j < slots; ++j) {
      area.daily_in[j] = order[j] < kDailySlots ? before[order[j]] : 0;
    }
  }
}

int find_or_add_day(Store& store, std::string_view date, Console& console) {
  bool added;
  const int i = store.dates.find_or_add(date, &added);
  if (i < 0) console.fail("%s", store.dates.full_message(date).c_str());
  // Prints the stored key, which the table may have cut to kDateTextMax characters.
  if (added) console.print("  processing %s\n", store.dates[i].date.c_str());
  return i;
}

bool add_dupe(Store& store, int node_index, uint32_t count,
              std::string_view area_tag) {
  // Catches a failure of intern; the overload called here deals with that of the list itself.
  try {
    return add_dupe(store, node_index, count, store.dupe_tags.intern(area_tag));
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool add_dupe(Store& store, int node_index, uint32_t count, uint32_t tag) {
  try {
    store.nodes[node_index].dupe_list.add(tag, count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace rendo
