// Every setting of a run: filled once by the command-line parser and read
// only afterwards, by every phase of the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rendo {

inline constexpr const char* kVersionText = "Rendo v1.0";
inline constexpr size_t kNameFieldMax = 35;  // -u and -x
inline constexpr size_t kTitleMax = 255;     // -t

// Switch flags count how often their switch was given; the program only
// tests them for non-zero, except debug_level.
struct Options {
  int16_t debug_level = 0;  // -q: 1 log read time, 2 per-area console lines
  // -o; also set by the parser when neither -o nor -m was given, so that
  // the report goes to the report file unless messages were asked for.
  int16_t report_to_file = 0;
  char filler = ' ';                     // -f
  std::string from_name = kVersionText;  // -u
  std::string to_name = "All";           // -x
  std::string title;                     // -t
  // The names of the log, -a, -o and -m as kept_name keeps them.
  std::string areas_name = "AREAS.BBS";  // -a
  std::string log_name = "VORN.LOG";     // first argument
  int16_t log_named = 0;
  int16_t delete_logs = 0;                     // -k
  std::string report_name = "RENDO.RPT";       // -o
  std::string history_in_name = "RENDO.DAT";   // -i, as typed
  std::string history_out_name = "RENDO.DAT";  // -l, as typed
  std::string msg_dir;                         // -m
  int16_t message_mode = 0;
  char area_sort = 'N';         // -s: N A D I 0
  char dupe_sort = 'N';         // -d: N C
  char net_sort = 'P';          // -n: P D I N O 0
  int16_t report_runtime = 1;   // -r r
  int16_t report_network = 1;   // -r n
  int16_t report_dupes = 1;     // -r d
  int16_t report_traffic = 1;   // -r t
  int16_t report_zero = 1;      // -r z
  int16_t show_outbound = 0;    // -w
  int16_t history_out = 0;      // -l
  int16_t history_in = 0;       // -i
  uint32_t zero_threshold = 0;  // -z, compared unsigned
  // The parser passed over something it could not take (an unknown switch
  // or word, a bad -f, a value missing): the run goes on, but a mistyped
  // -l may have sent the history elsewhere, so the run ends with status 1
  // and keeps its logs.
  bool command_line_errors = false;
};

// The title that -t takes from the rest of the command line: `glued` and
// every argument after args[*i], joined by single blanks, cut to kTitleMax.
// *i is left at the end of the arguments.
std::string title_from_rest(std::string_view glued,
                            const std::vector<std::string>& args, size_t* i);

// Whether a command-line argument is a switch: it begins with '-' or '/'.
// Where an absolute path begins with '/' (kSlashPathsAreWords), an argument
// holding a second '/' is a path instead.
bool is_switch(std::string_view arg);

}  // namespace rendo
