// rendo-chart from start to end: banner, command line, the history, the
// chart file written whole or not at all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace rendo {

inline constexpr const char* kChartVersionText = "rendo-chart v1.0";

// Replaces (or creates) the file `path` by `content`: written to a new file
// beside it, synchronised, then renamed over it, so that readers see the old
// file or the new one, never a part. A failure prints its message, leaves
// no new file behind and ends the program.
void write_whole_file(std::string_view path, std::string_view content,
                      Console& console);

// Runs the program on `args` (args[0] is its name); returns the exit status.
int run_chart_program(const std::vector<std::string>& args, Console& console);

}  // namespace rendo
