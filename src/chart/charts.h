// The four charts: daily traffic, the busiest areas, their heat map and the
// links. Each is one <svg> element, 960 units wide and as high as it needs,
// that scales to its container; colours mean the same in all four (blue
// inbound, green outbound, orange duplicates, grey no data).
#pragma once

#include <string>

#include "chart/chart_data.h"

namespace rendo {

struct Chart {
  std::string heading;  // what it shows, by the step it shows it in
  std::string svg;      // the <svg> element
  std::string caption;  // a sentence or two of plain text
  double width = 0;
  double height = 0;
};

// Inbound and outbound echomail and duplicates per day (per week or month
// when the period is too long for days), gaps where a day has no record.
Chart traffic_chart(const ChartData& data);

// The `top` busiest areas by inbound messages, with their totals.
Chart areas_chart(const ChartData& data, int top);

// Inbound messages per area and day (per week, month or longer when the
// period has too many days for a column each) for the same areas.
Chart heat_map_chart(const ChartData& data, int top);

// Each link's share of inbound echomail and its duplicates, at most `top`.
Chart links_chart(const ChartData& data, int top);

}  // namespace rendo
