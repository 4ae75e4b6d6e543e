// The three things rendo-chart writes: the page with the header and all
// four charts, one chart as an SVG file, and the daily series as CSV.
#pragma once

#include <string>

#include "chart/chart_data.h"

namespace rendo {

// Areas and links shown unless -n says otherwise.
inline constexpr int kDefaultTopAreas = 20;

enum class ChartKind { kTraffic, kAreas, kHeatMap, kLinks };

struct PageSettings {
  std::string title;           // -t, may be empty
  int top = kDefaultTopAreas;  // areas and links shown
};

// One HTML file: inline CSS and SVG, no script, nothing loaded from
// elsewhere (its content security policy forbids it).
std::string html_page(const ChartData& data, const PageSettings& settings);

// A standalone SVG file: the header lines above one chart.
std::string svg_file(const ChartData& data, const PageSettings& settings,
                     ChartKind kind);

// A header row naming the date and the sixteen numbers of a date record,
// then a row for every day of the period that has a record. `line_end`
// ends every row.
std::string csv_file(const ChartData& data, const char* line_end);

}  // namespace rendo
