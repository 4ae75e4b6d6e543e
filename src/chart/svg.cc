/*
 * Turns text, numbers and dates into the strings and positions that charts draw. Text is handled
 * byte by byte, one byte per character, as the input is in a single-byte code page. Date axes take
 * the longest path: date_ticks goes through a table of spacings, ticks_by makes the marks of one
 * spacing, labels_fit judges them by the estimate of text_width, and the result is then trimmed at
 * the end and completed at the start. The functions share only constant tables, so they may be
 * called in any order.
 */
#include "chart/svg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "platform/console.h"

namespace rendo {

namespace {

// Code page 437, bytes 128 to 255.
constexpr std::array<uint16_t, 128> kCodePage437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA,
    0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6,
    0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC,
    0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC,
    0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B,
    0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2,
    0x25A0, 0x00A0,
};

const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string day_label(DayNumber day) {
  const CivilDate d = civil_date(day);
  return format("%d %s", d.day, kMonthNames[d.month - 1]);
}

enum class TickKind { kDay, kWeek, kMonth, kYear };

struct TickRule {
  TickKind kind;
  int every;
};

// Ordered from fine to coarse, as date_ticks takes the first rule that fits. The month steps all
// divide 12, so each of them marks January.
constexpr TickRule kTickRules[] = {
    {TickKind::kDay, 1},     {TickKind::kDay, 2},    {TickKind::kWeek, 1},
    {TickKind::kWeek, 2},    {TickKind::kMonth, 1},  {TickKind::kMonth, 2},
    {TickKind::kMonth, 3},   {TickKind::kMonth, 6},  {TickKind::kYear, 1},
    {TickKind::kYear, 2},    {TickKind::kYear, 5},   {TickKind::kYear, 10},
    {TickKind::kYear, 20},   {TickKind::kYear, 50},  {TickKind::kYear, 100},
    {TickKind::kYear, 200},  {TickKind::kYear, 500}, {TickKind::kYear, 1000},
    {TickKind::kYear, 2000}, {TickKind::kYear, 5000}};

// The fewest days between two marks of `rule`.
int least_days(TickRule rule) {
  switch (rule.kind) {
    case TickKind::kDay:
      return rule.every;
    case TickKind::kWeek:
      return 7 * rule.every;
    case TickKind::kMonth:
      // February without a leap day; the year below likewise has its shortest length, which makes
      // the result a lower bound.
      return 28 * rule.every;
    case TickKind::kYear:
      return 365 * rule.every;
  }
  return rule.every;
}

// Marks lie within [first, end) in ascending order. Day marks count from first; weeks, months and
// years follow the calendar, so their loops may start before first and skip what lies there.
std::vector<DateTick> ticks_by(TickRule rule, DayNumber first, DayNumber end) {
  std::vector<DateTick> ticks;
  switch (rule.kind) {
    case TickKind::kDay:
      for (DayNumber d = first; d < end; d += rule.every) {
        ticks.push_back({d, day_label(d), true});
      }
      break;
    case TickKind::kWeek:
      for (DayNumber d = step_start(first, Step::kWeek); d < end; d += 7) {
        // Weeks counted from the Monday 1970-01-05.
        const int week = (d - 4) / 7;
        // d is a Monday, so the division is exact: days 4, 11 and 18 are weeks 0, 1 and 2, and a
        // rule of two weeks marks days 4 and 18 wherever the axis starts.
        if (d >= first && week % rule.every == 0) {
          ticks.push_back({d, day_label(d), false});
        }
      }
      break;
    case TickKind::kMonth:
      for (DayNumber d = step_start(first, Step::kMonth); d < end;
           d = step_next(d, Step::kMonth)) {
        const CivilDate c = civil_date(d);
        if (d < first || (c.month - 1) % rule.every != 0) continue;
        // The year with the first label and where it changes, which
        // is always at a January since every rule marks it.
        std::string label = kMonthNames[c.month - 1];
        if (c.month == 1 || ticks.empty()) label += format(" %d", c.year);
        ticks.push_back({d, label, false});
      }
      break;
    case TickKind::kYear: {
      for (int y = civil_date(first).year; day_number({y, 1, 1}) < end; ++y) {
        const DayNumber d = day_number({y, 1, 1});
        if (d >= first && y % rule.every == 0) {
          ticks.push_back({d, format("%d", y), false});
        }
      }
      break;
    }
  }
  return ticks;
}

bool labels_fit(const std::vector<DateTick>& ticks, double px_per_day,
                double font_size) {
  for (size_t i = 1; i < ticks.size(); ++i) {
    const double gap = (ticks[i].day - ticks[i - 1].day) * px_per_day;
    const double w1 = text_width(ticks[i - 1].label, font_size);
    const double w2 = text_width(ticks[i].label, font_size);
    // Centred labels reach half their width to either side; others begin at their mark, so only
    // the left one fills the gap. "1 Jan" is 2.88 em, 31.68 px at size 11: two such labels need
    // 37.68 px when centred and 41.68 px otherwise.
    const double needed = ticks[i].centred ? (w1 + w2) / 2 + 6 : w1 + 10;
    if (gap < needed) return false;
  }
  return true;
}

}  // namespace

std::string xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // char may be signed; without the cast a byte such as 0x81 would be negative and miss the test
    // for 128 and above.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        if (c >= 128) {
          out += format("&#x%X;", kCodePage437[c - 128]);
        } else if (c < 32 || c == 127) {
          out += "&#xFFFD;";
        } else {
          out += ch;
        }
    }
  }
  return out;
}

std::string grouped(uint64_t n) {
  std::string digits = format("%llu", static_cast<unsigned long long>(n));
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits from there to the end fill whole groups: in
    // 1234567 at i = 1 (six left) and i = 4 (three left).
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

CountAxis count_axis(uint64_t largest, int max_steps) {
  CountAxis axis;
  // The default axis from 0 to 1 stays, so top is not zero even without counts.
  if (largest == 0) return axis;
  const uint64_t steps = static_cast<uint64_t>(std::max(max_steps, 1));
  for (uint64_t power = 1;; power *= 10) {
    for (uint64_t m : {1, 2, 5}) {
      if (power > UINT64_MAX / m) break;
      const uint64_t step = m * power;
      // Rounded up by the remainder, as largest + step - 1 could overflow. For 311 in at most 8
      // steps, a step of 20 would need 16 and 50 needs 7, so the axis ends at 350.
      const uint64_t count = largest / step + (largest % step != 0 ? 1 : 0);
      if (count <= steps && count <= UINT64_MAX / step) {
        axis.step = step;
        axis.top = count * step;
        return axis;
      }
    }
    if (power > UINT64_MAX / 10) break;
  }
  // Beyond any nice step: one step to the largest itself.
  axis.step = axis.top = largest;
  return axis;
}

std::vector<uint64_t> level_bounds(uint64_t largest, int levels) {
  std::vector<uint64_t> bounds;
  for (int k = 1; k <= levels; ++k) {
    uint64_t b = largest;
    if (k < levels) {
      const double g = std::pow(static_cast<double>(largest) + 1.0,
                                static_cast<double>(k) / levels);
      // For 40 in five levels the powers of 41 are about 2.1, 4.4, 9.3 and 19.5, which give 1, 3,
      // 8 and 19; the last level is 40 itself.
      b = std::min(largest, static_cast<uint64_t>(std::llround(g)) - 1);
    }
    // With a small largest, bounds come out as 0 or repeat. Dropping these keeps the list strictly
    // rising but shorter than levels: 3 in five levels leaves 1, 2 and 3.
    if (b == 0 || (!bounds.empty() && b <= bounds.back())) continue;
    bounds.push_back(b);
  }
  return bounds;
}

double text_width(std::string_view text, double font_size) {
  double em = 0;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      em += 0.72;
    } else if (c >= '0' && c <= '9') {
      em += 0.64;
    } else if (c >= 'a' && c <= 'z') {
      em += 0.6;
    } else if (c == ' ') {
      em += 0.32;
    } else {
      em += 0.5;
    }
  }
  return em * font_size;
}

std::string shortened(std::string_view text, size_t max_chars) {
  if (text.size() <= max_chars) return std::string(text);
  if (max_chars <= 3) return std::string(text.substr(0, max_chars));
  return std::string(text.substr(0, max_chars - 3)) + "...";
}

std::string tooltip_name(std::string_view name) {
  if (name.size() <= kTooltipChars) return std::string(name);
  // A name of 300 bytes gives 252 of them, three dots and its length, so the result is longer than
  // kTooltipChars.
  return shortened(name, kTooltipChars) +
         format(" (%s characters)", grouped(name.size()).c_str());
}

std::string grouped_tenths(double value) {
  const std::string text = format("%.1f", value);
  const size_t point = text.find('.');
  // Only digits may stand before the point, and at most 19 of them, which fit into 64 bits
  // whatever they are.
  if (point == std::string::npos || point > 19 ||
      text.find_first_not_of("0123456789") != point) {
    return text;  // negative, beyond 64 bits, inf or nan: as printf has it
  }
  uint64_t whole = 0;
  for (size_t i = 0; i < point; ++i) whole = whole * 10 + (text[i] - '0');
  return grouped(whole) + text.substr(point);
}

std::vector<DateTick> date_ticks(DayNumber first, DayNumber end,
                                 double px_per_day, double font_size) {
  std::vector<DateTick> ticks;
  const TickRule* chosen = nullptr;
  for (const TickRule& rule : kTickRules) {
    chosen = &rule;
    // No label is narrower than 2.5 em with its gap: marks closer than
    // that are not made (over centuries they would be millions).
    if (least_days(rule) * px_per_day < 2.5 * font_size &&
        &rule != std::end(kTickRules) - 1) {
      // The coarsest rule is not skipped, so ticks_by runs at least once and chosen is the rule
      // that made the ticks.
      continue;
    }
    ticks = ticks_by(rule, first, end);
    if (labels_fit(ticks, px_per_day, font_size)) break;
  }
  // A label that would run past the end of the axis (by more than the
  // margin beside it) is left out.
  const double length = (end - first) * px_per_day + 16;
  while (!ticks.empty()) {
    const DateTick& t = ticks.back();
    const double w = text_width(t.label, font_size);
    const double x = (t.day - first) * px_per_day;
    if ((t.centred ? x + px_per_day / 2 + w / 2 : x + 3 + w) <= length) break;
    ticks.pop_back();
  }
  // Weeks, months and years that begin before the axis: its start is
  // labelled too, when there is room before the first mark.
  if (chosen->kind != TickKind::kDay &&
      (ticks.empty() || ticks.front().day > first)) {
    const CivilDate c = civil_date(first);
    DateTick lead{first, day_label(first), false};
    if (chosen->kind == TickKind::kMonth) {
      lead.label = format("%s %d", kMonthNames[c.month - 1], c.year);
    } else if (chosen->kind == TickKind::kYear) {
      lead.label = format("%d", c.year);
    }
    const double room =
        ticks.empty() ? length - 16 : (ticks.front().day - first) * px_per_day;
    // From Thursday 1994-03-03, with 79 days on 880 px, the first Monday is 4 days or 44.6 px
    // away; "3 Mar" needs 31.68 + 10 px and goes in.
    if (room >= text_width(lead.label, font_size) + 10) {
      // The lead names the year now: a month after it in the same year
      // needs it no more (the shorter label still fits).
      if (chosen->kind == TickKind::kMonth && !ticks.empty() &&
          civil_date(ticks.front().day).year == c.year) {
        // On an axis from 1993-11-03 the lead "Nov 1993" turns "Dec 1993" into "Dec"; a first mark
        // in the next year keeps its year.
        ticks.front().label =
            kMonthNames[civil_date(ticks.front().day).month - 1];
      }
      ticks.insert(ticks.begin(), lead);
    }
  }
  return ticks;
}

std::string px(double value) {
  std::string text = format("%.1f", value);
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) {
    text.resize(text.size() - 2);
  }
  // -0.01 prints as -0.0 and has lost its ending above; the sign goes here.
  if (text == "-0") text = "0";
  return text;
}

}  // namespace rendo
