/*
 * Gathers history stores into the totals, days and columns that the charts draw. While a history
 * file is read, the builder collects per-area daily counts under that store's own indexes; add()
 * then turns them into calendar days and merged areas and links, and finish() merges, filters and
 * sorts the result. Since those indexes mean nothing for another store, add() must follow each
 * read before the next file begins. The later functions only read the finished ChartData and rely
 * on its days being in ascending order without duplicates.
 */
#include "chart/chart_data.h"

#include <algorithm>
#include <cstdio>

#include "output/report_header.h"
#include "platform/ascii.h"
#include "platform/files.h"

namespace rendo {

// Days from civil and back: H. Hinnant's algorithms for the proleptic
// Gregorian calendar.
DayNumber day_number(CivilDate date) {
  // January and February count as the end of the year before, which puts the leap day last in its
  // year. For 1970-01-01: y = 1969, era 4, yoe 369, mp 10, doy 306, doe 135080, and 4 * 146097 +
  // 135080 - 719468 = 0.
  const int y = date.year - (date.month <= 2 ? 1 : 0);
  // Division truncates towards zero; taking off 399 first makes it round down for negative years,
  // so yoe stays within 0 to 399.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (date.month + 9) % 12;
  // The fraction gives the days before month mp, counted from March: 0, 31, 61, 92 and so on.
  const int doy = (153 * mp + 2) / 5 + date.day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate civil_date(DayNumber day) {
  const int z = day + 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. On the last day of an era, doe = 146096, this
  // gives 145999 / 365 = 399, where a plain division would give 400.
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  CivilDate date;
  date.day = doy - (153 * mp + 2) / 5 + 1;
  date.month = mp < 10 ? mp + 3 : mp - 9;
  // Undoes the shift in day_number: January and February belong to the next calendar year.
  date.year = yoe + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

int weekday(DayNumber day) {
  // 1970-01-01 was a Thursday.
  const int w = (day + 3) % 7;
  // The remainder is negative for days before 1969-12-29. Monday is 0 and Sunday 6: day -4, a
  // Sunday, gives -1 and then 6.
  return w < 0 ? w + 7 : w;
}

// Tests the form only, so "1994-99-99" passes; parse_day decides whether the day exists.
bool looks_like_day(std::string_view text) {
  if (text.size() != 10) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? text[i] != '-' : text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

bool parse_day(std::string_view text, DayNumber* day) {
  if (!looks_like_day(text)) return false;
  auto number = [&](size_t start, size_t length) {
    int value = 0;
    for (size_t i = start; i < start + length; ++i) {
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  // number() does not check its characters; looks_like_day has made sure that they are digits.
  const CivilDate date{number(0, 4), number(5, 2), number(8, 2)};
  if (date.month < 1 || date.month > 12 || date.day < 1) return false;
  const DayNumber n = day_number(date);
  const CivilDate back = civil_date(n);
  // The way there and back finds days a month does not have: 1994-02-30 comes back as 1994-03-02
  // and is refused. `*day` is left alone on failure.
  if (back.month != date.month || back.day != date.day) return false;
  *day = n;
  return true;
}

std::string day_text(DayNumber day) {
  const CivilDate d = civil_date(day);
  return format("%04d-%02d-%02d", d.year, d.month, d.day);
}

namespace {

// The store's equivalence of keys as a text to compare exactly: ASCII
// letters folded, but the byte at `check_pos` kept as it is.
std::string merge_key(std::string_view text, size_t check_pos) {
  // With check_pos 0, "FIDO" and "Fido" share the key "Fido", but "fido" keeps its own. A text too
  // short to have that byte is folded whole.
  std::string key = to_lower(text);
  if (check_pos < text.size()) key[check_pos] = text[check_pos];
  return key;
}

// Keeps `keys` sorted for the binary search. A new key gets `next`; callers pass the size of their
// table, so getting that size back tells them to append an entry.
int entry_for(std::vector<std::pair<std::string, int>>& keys,
              const std::string& key, int next) {
  auto it = std::lower_bound(keys.begin(), keys.end(), key,
                             [](const std::pair<std::string, int>& a,
                                const std::string& k) { return a.first < k; });
  if (it != keys.end() && it->first == key) return it->second;
  keys.insert(it, {key, next});
  return next;
}

// More inbound mail comes first, then more duplicates, then the name, so that equal numbers still
// give a fixed order.
bool busier(uint64_t in_a, uint64_t dupes_a, std::string_view name_a,
            uint64_t in_b, uint64_t dupes_b, std::string_view name_b) {
  if (in_a != in_b) return in_a > in_b;
  if (dupes_a != dupes_b) return dupes_a > dupes_b;
  return compare_folded(name_a, name_b) < 0;
}

}  // namespace

ChartBuilder::ChartBuilder(DayRange range) : range_(range) {}

// A date at or past kDailySlots in its block is marked as having no per-area counts. The vector
// grows only as far as the highest marked date, so add() must check its size before looking.
void ChartBuilder::date_in_block(int date, int position) {
  if (position < kDailySlots) return;
  if (file_unkept_.size() <= static_cast<size_t>(date)) {
    file_unkept_.resize(static_cast<size_t>(date) + 1, 0);
  }
  file_unkept_[static_cast<size_t>(date)] = 1;
}

void ChartBuilder::area_day(int area, int date, uint32_t count) {
  if (count > 0) file_days_.push_back({area, date, count});
}

// The first spelling met is the one shown; later files only add to its numbers.
int ChartBuilder::area_entry(std::string_view tag) {
  const int i =
      entry_for(area_keys_, merge_key(tag, 0), static_cast<int>(areas_.size()));
  if (i == static_cast<int>(areas_.size())) {
    areas_.emplace_back();
    areas_.back().tag = std::string(tag);
  }
  return i;
}

int ChartBuilder::link_entry(std::string_view address) {
  const int i = entry_for(link_keys_, merge_key(address, 2),
                          static_cast<int>(links_.size()));
  if (i == static_cast<int>(links_.size())) {
    links_.emplace_back();
    links_.back().address = std::string(address);
  }
  return i;
}

// Everything the charts take from a store is read here.
void ChartBuilder::add(const Store& store) {
  ++files_read_;
  const int n = store.dates.count();
  std::vector<DayNumber> day(n, 0);
  std::vector<char> inside(n, 0);
  // Stays true while nothing shows that part of the store lies outside the range; only then may
  // the store's overall totals be used.
  bool whole = true;
  int days_inside = 0;
  for (int j = 0; j < n; ++j) {
    const DateStats& d = store.dates[j];
    if (!parse_day(d.date, &day[j])) {
      odd_dates_.push_back(d.date);
      // A date that cannot be read might lie outside a limited range, so the store no longer
      // counts as whole. Without a limit it changes nothing.
      whole = whole && !range_.limited();
      continue;
    }
    if (!range_.holds(day[j])) {
      ++days_outside_;
      whole = false;
      continue;
    }
    inside[j] = 1;
    ++days_inside;
    // Inserting in place keeps days_ sorted with one record per day, also when several files hold
    // the same day.
    auto it = std::lower_bound(
        days_.begin(), days_.end(), day[j],
        [](const DayRecord& r, DayNumber k) { return r.day < k; });
    if (it == days_.end() || it->day != day[j]) {
      DayRecord fresh;
      fresh.day = day[j];
      it = days_.insert(it, fresh);
    }
    it->numbers += d;
    // One file without per-area counts for the day is enough to make it false, and later files
    // cannot set it back.
    it->area_numbers =
        it->area_numbers &&
        !(static_cast<size_t>(j) < file_unkept_.size() && file_unkept_[j]);
  }
  if (days_inside > 0 && !whole) ++files_cut_;

  // Maps the store's area index to the index in areas_. It stays empty when no day is inside, so
  // such a store adds no areas.
  std::vector<int> entry(days_inside > 0 ? store.areas.count() : 0);
  for (size_t i = 0; i < entry.size(); ++i) {
    const AreaStats& a = store.areas[static_cast<int>(i)];
    entry[i] = area_entry(a.name);
    if (whole) {
      AreaTotals& t = areas_[entry[i]];
      t.echo_in += a.echo_in;
      t.echo_sent += a.echo_sent;
      t.dupes += a.dupes;
    }
  }
  for (const FileDay& f : file_days_) {
    if (entry.empty() || !inside[f.date]) continue;
    AreaTotals& t = areas_[entry[f.area]];
    // For a whole store the totals above already hold these counts, and adding them again would
    // double them. For a cut one they are the only source, so its sent and duplicate numbers stay
    // out.
    if (!whole) t.echo_in += f.count;
    t.daily.push_back({day[f.date], f.count});
  }
  // Indexes of this store; left here, they would be applied to the next store's dates and areas.
  file_days_.clear();
  file_unkept_.clear();

  for (int i = 0; i < store.nodes.count(); ++i) {
    const NodeStats& s = store.nodes[i];
    LinkTotals& t = links_[link_entry(s.address)];
    // The link numbers are sums over the whole store and cannot be cut to the range. The packet
    // bytes are still taken, because system_address works from them.
    if (days_inside == 0 || !whole) {
      t.packet_bytes_to += s.packet_bytes_to;
      continue;
    }
    t += s;
  }
}

ChartData ChartBuilder::finish() {
  ChartData data;
  // Must come before the loop over links_ below, which moves entries out and drops links that have
  // nothing but packet bytes.
  data.system_address = system_address(links_);
  data.days = std::move(days_);
  data.files_read = files_read_;
  data.days_outside = days_outside_;
  data.files_cut = files_cut_;
  data.odd_dates = std::move(odd_dates_);

  for (AreaTotals& a : areas_) {
    if (a.echo_in == 0 && a.echo_sent == 0 && a.dupes == 0) continue;
    // Each file appended its own run of days, so equal days become neighbours only after sorting.
    // Counts of 3 and 4 for one day from two files then become a single 7.
    std::stable_sort(a.daily.begin(), a.daily.end(),
                     [](const ChartDayCount& x, const ChartDayCount& y) {
                       return x.day < y.day;
                     });
    std::vector<ChartDayCount> merged;
    for (const ChartDayCount& c : a.daily) {
      if (!merged.empty() && merged.back().day == c.day) {
        merged.back().count += c.count;
      } else {
        merged.push_back(c);
      }
    }
    a.daily = std::move(merged);
    data.areas.push_back(std::move(a));
  }
  // heat_map shows the first rows of this order, so it decides which areas appear there.
  std::stable_sort(data.areas.begin(), data.areas.end(),
                   [](const AreaTotals& x, const AreaTotals& y) {
                     return busier(x.echo_in, x.dupes, x.tag, y.echo_in,
                                   y.dupes, y.tag);
                   });

  for (LinkTotals& l : links_) {
    if (l.echo_in == 0 && l.dupes == 0) continue;
    data.links.push_back(std::move(l));
  }
  std::stable_sort(data.links.begin(), data.links.end(),
                   [](const LinkTotals& x, const LinkTotals& y) {
                     return busier(x.echo_in, x.dupes, x.address, y.echo_in,
                                   y.dupes, y.address);
                   });
  return data;
}

// Every call into the history reader is here.
ChartData read_chart_data(std::string_view pattern, DayRange range,
                          Console& console) {
  const std::vector<MatchingPath> found = matching_paths(pattern);
  if (found.empty()) {
    console.fail("cannot locate history filename matching (%s)\n",
                 shown_name(pattern).c_str());
  }
  ChartBuilder builder(range);
  for (const MatchingPath& file : found) {
    // A new store for each file, so its totals are those of that file alone when add() decides
    // whether they can be used whole.
    Store store;
    read_history_file(store, file.path, console, Unopenable::kEndRun, &builder);
    builder.add(store);
  }
  return builder.finish();
}

std::string system_address(const std::vector<LinkTotals>& links) {
  return system_address(links.size(), [&](size_t i) {
    return AddressBytes{links[i].address, links[i].packet_bytes_to};
  });
}

// Sums the day records, not the areas, so days outside the range and dates that could not be read
// are not in it.
DayNumbers period_totals(const ChartData& data) {
  DayNumbers totals;
  for (const DayRecord& r : data.days) totals += r.numbers;
  return totals;
}

namespace {

// Every step, finest first, in the order of Step: its name and, from
// kYear on, the years a column spans.
struct StepInfo {
  Step step;
  const char* name;
  int years;
};
constexpr StepInfo kSteps[] = {
    {Step::kDay, "day", 0},        {Step::kWeek, "week", 0},
    {Step::kMonth, "month", 0},    {Step::kYear, "year", 1},
    {Step::kDecade, "decade", 10}, {Step::kCentury, "century", 100}};

// The table is indexed by the value of Step; a step added or left out before the last entry stops
// the build here.
static_assert(kSteps[static_cast<int>(Step::kCentury)].step == Step::kCentury);

// 0 for day, week and month, so callers must deal with those first: step_start divides by this.
int step_years(Step step) { return kSteps[static_cast<int>(step)].years; }

// The columns from the one that holds `first` to the one that holds `last`;
// counting stops past `enough`.
int column_count(DayNumber first, DayNumber last, Step step, int enough) {
  int count = 0;
  // Returns at most enough + 1, which already says "too many" and spares counting every day of a
  // long period.
  for (DayNumber s = step_start(first, step); s <= last && count <= enough;
       s = step_next(s, step)) {
    ++count;
  }
  return count;
}

}  // namespace

const char* step_name(Step step) { return kSteps[static_cast<int>(step)].name; }

DayNumber step_start(DayNumber day, Step step) {
  if (step == Step::kDay) return day;
  if (step == Step::kWeek) return day - weekday(day);
  CivilDate d = civil_date(day);
  d.day = 1;
  if (step != Step::kMonth) {
    const int years = step_years(step);
    // The second remainder keeps the offset positive for negative years. For decades 1994 goes
    // back 4 to 1990, and year -3 goes back 7 to -10.
    d.year -= (d.year % years + years) % years;
    d.month = 1;
  }
  return day_number(d);
}

// Expects a start from step_start: a week, year or longer step taken from another day would not
// land on a column's start.
DayNumber step_next(DayNumber start, Step step) {
  if (step == Step::kDay) return start + 1;
  if (step == Step::kWeek) return start + 7;
  CivilDate d = civil_date(start);
  d.day = 1;
  if (step != Step::kMonth) {
    d.year += step_years(step);
  } else if (++d.month > 12) {
    d.month = 1;
    ++d.year;
  }
  return day_number(d);
}

// The finest step that fits wins. From 1994-01-01 to 1994-03-31 with 60 columns, 90 days are too
// many and 14 weeks fit. Centuries are used even when they do not fit.
Step choose_step(DayNumber first, DayNumber last, int max_columns) {
  for (const StepInfo& s : kSteps) {
    if (column_count(first, last, s.step, max_columns) <= max_columns) {
      return s.step;
    }
  }
  return Step::kCentury;
}

std::vector<TrafficColumn> traffic_columns(const ChartData& data, Step step) {
  std::vector<TrafficColumn> columns;
  if (data.days.empty()) return columns;
  const DayNumber last = data.days.back().day;
  size_t r = 0;
  for (DayNumber s = step_start(data.days.front().day, step); s <= last;
       s = step_next(s, step)) {
    TrafficColumn c;
    c.start = s;
    c.end = step_next(s, step);
    // `end` is the first day of the next column. As the days are sorted, `r` goes through them
    // once over all columns; a column without records is still pushed, so the time axis has no
    // gaps.
    for (; r < data.days.size() && data.days[r].day < c.end; ++r) {
      const DayNumbers& v = data.days[r].numbers;
      ++c.record_days;
      c.echo_in += v.echo_in;
      c.echo_sent += v.echo_sent;
      c.dupes += v.dupes;
    }
    columns.push_back(c);
  }
  return columns;
}

HeatMap heat_map(const ChartData& data, int rows, int max_columns) {
  HeatMap map;
  DayNumber first = 0, last = 0;
  bool any = false;
  // The map spans only the first to the last day with per-area numbers. With none, the map
  // returned has no columns.
  for (const DayRecord& r : data.days) {
    if (!r.area_numbers) continue;
    if (!any) first = r.day;
    last = r.day;
    any = true;
  }
  if (!any) return map;
  map.step = choose_step(first, last, max_columns);
  for (DayNumber s = step_start(first, map.step); s <= last;
       s = step_next(s, map.step)) {
    map.starts.push_back(s);
  }
  map.end = step_next(map.starts.back(), map.step);
  const size_t columns = map.starts.size();
  // The column of a day: the last start at or before it.
  auto column_of = [&](DayNumber day) {
    // With starts 0, 7 and 14, day 9 finds index 2 and gives column 1. A day before the first
    // start would give -1, so callers first skip days outside first to last.
    return static_cast<size_t>(
        std::upper_bound(map.starts.begin(), map.starts.end(), day) -
        map.starts.begin() - 1);
  };
  map.kept.assign(columns, false);
  map.recorded.assign(columns, false);
  for (const DayRecord& r : data.days) {
    if (r.day < first || r.day > last) continue;
    // A column can be recorded but not kept: there was a record, but no per-area numbers. One kept
    // day is enough for `kept`.
    map.recorded[column_of(r.day)] = true;
    if (r.area_numbers) map.kept[column_of(r.day)] = true;
  }
  const int shown = std::min<int>(rows, static_cast<int>(data.areas.size()));
  map.cells.assign(shown, std::vector<uint64_t>(columns, 0));
  for (int row = 0; row < shown; ++row) {
    for (const ChartDayCount& c : data.areas[row].daily) {
      if (c.day < first || c.day > last) continue;
      uint64_t& cell = map.cells[row][column_of(c.day)];
      cell += c.count;
      // Counts only add up, so taking the maximum after each addition ends at the largest full
      // cell.
      map.max = std::max(map.max, cell);
    }
  }
  return map;
}

}  // namespace rendo
