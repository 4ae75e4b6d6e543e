// The command line of rendo-chart: switches in Rendo's style, one table of
// them (letter, how it takes its value, what the value sets, its help), and
// the help texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_data.h"
#include "chart/page.h"
#include "platform/console.h"

namespace rendo {

inline constexpr int kMaxTopAreas = 4096;

enum class OutputKind { kHtml, kSvg, kCsv };

struct ChartOptions {
  std::string history_name = "RENDO.DAT";  // -i, a name or a DOS pattern
  std::string output_name = "RENDO.HTML";  // -o
  OutputKind output = OutputKind::kHtml;   // by the ending of -o
  std::string title;                       // -t, the rest of the line
  DayRange range;                          // -b, -e
  int top = kDefaultTopAreas;              // -n
  ChartKind chart = ChartKind::kTraffic;   // -c, for an .svg file
};

// The kind of file a name ends in (.html, .htm, .svg or .csv, in any case).
bool output_kind_of(std::string_view name, OutputKind* kind);

// Fills `options` from the arguments (args[0] is the program's name). The
// help and --version end the program with status 0; a mistake prints its
// message and the short usage and ends it with status 1.
void parse_chart_command_line(const std::vector<std::string>& args,
                              ChartOptions* options, Console& console);

}  // namespace rendo
