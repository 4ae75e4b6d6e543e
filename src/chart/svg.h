// What every chart needs to write SVG: escaped texts, number labels, axes
// with sensible ticks, and a width estimate that keeps labels apart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_data.h"

namespace rendo {

// Text for XML content and quoted attributes: & < > " ' as entities, bytes
// 128-255 as the code page 437 characters they stand for on DOS, control
// characters as U+FFFD. The result is plain ASCII.
std::string xml_text(std::string_view text);

// "1,234,567".
std::string grouped(uint64_t n);

// A count axis from 0 to `top` in steps of 1, 2 or 5 times a power of ten,
// at most `max_steps` steps, `top` at or above the largest value.
struct CountAxis {
  uint64_t step = 1;
  uint64_t top = 1;
};
CountAxis count_axis(uint64_t largest, int max_steps);

// The upper bounds of up to `levels` colour levels for counts from 1 to
// `largest`, growing geometrically so that quiet cells differ too; the last
// is `largest`. None when `largest` is 0.
std::vector<uint64_t> level_bounds(uint64_t largest, int levels);

// The width a text takes at `font_size` px in the charts' sans-serif font,
// estimated generously.
double text_width(std::string_view text, double font_size);

// At most `max_chars` characters; a cut text ends in "..." within them.
std::string shortened(std::string_view text, size_t max_chars);

// An area tag or address as a tooltip names it: whole up to kTooltipChars
// characters; a longer one cut to them, with its length.
inline constexpr size_t kTooltipChars = 255;
std::string tooltip_name(std::string_view name);

// "20,819.2": one decimal, the integer part grouped.
std::string grouped_tenths(double value);

// A mark on a date axis: at the start of `day`, or in its middle when the
// axis marks single days (`centred`).
struct DateTick {
  DayNumber day = 0;
  std::string label;
  bool centred = false;
};

// Ticks for the days from `first` up to (not including) `end` drawn
// `px_per_day` wide: days, weeks, months, quarters or years, the finest
// whose labels at `font_size` keep apart. Month labels name the year at
// the first label and wherever it changes ("Nov 1993", "Dec", "Jan 1994").
std::vector<DateTick> date_ticks(DayNumber first, DayNumber end,
                                 double px_per_day, double font_size);

// "%.1f" without a trailing ".0", for coordinates.
std::string px(double value);

}  // namespace rendo
