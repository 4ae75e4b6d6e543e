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

// A flag is set by its switch however often it is given; debug_level
// counts, since -q twice shows more than -q once.
struct Options {
  int16_t debug_level = 0;  // -q: 1 log read time, 2 per-area console lines
  // -o; also set by the parser when neither -o nor -m was given, so that
  // the report goes to the report file unless messages were asked for.
  bool report_to_file = false;
  char filler = ' ';                     // -f
  std::string from_name = kVersionText;  // -u
  std::string to_name = "All";           // -x
  std::string title;                     // -t
  // The names of the log, -a, -o and -m as kept_name keeps them.
  std::string areas_name = "AREAS.BBS";  // -a
  std::string log_name = "VORN.LOG";     // first argument
  bool log_named = false;
  bool delete_logs = false;                    // -k
  std::string report_name = "RENDO.RPT";       // -o
  std::string history_in_name = "RENDO.DAT";   // -i, as typed
  std::string history_out_name = "RENDO.DAT";  // -l, as typed
  std::string msg_dir;                         // -m
  bool message_mode = false;
  char area_sort = 'N';         // -s: N A D I 0
  char dupe_sort = 'N';         // -d: N C
  char net_sort = 'P';          // -n: P D I N O 0
  bool report_runtime = true;   // -r r
  bool report_network = true;   // -r n
  bool report_dupes = true;     // -r d
  bool report_traffic = true;   // -r t
  bool report_zero = true;      // -r z
  bool show_outbound = false;   // -w
  bool history_out = false;     // -l
  bool history_in = false;      // -i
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
