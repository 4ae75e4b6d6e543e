// The report sink: every report line goes through here to the report file,
// the message series, or both. The report file is created at the first
// output that reaches it (never when nothing does); a message part is
// opened whenever text arrives and none is open. The header block is
// written once, before the first text of the run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "options/options.h"
#include "platform/console.h"

namespace rendo {

struct Store;

inline constexpr int kPartLineLimit = 100;
inline constexpr size_t kReportTitleMax = 71;
inline constexpr const char* kContinuedFooter = "(continued in next message)";
inline constexpr const char* kContinuedSuffix = " (continued)";

// The output state of the run; owned by the main sequence.
struct ReportSink {
  ReportSink(const Options& options, const Store& store, Console& console)
      : options(options), store(store), console(console) {}
  ~ReportSink();  // closes whatever is still open, as it is
  ReportSink(const ReportSink&) = delete;
  ReportSink& operator=(const ReportSink&) = delete;

  const Options& options;
  const Store& store;  // the header and period lines name its days
  Console& console;

  int16_t header_written = 0;
  int16_t report_file_open = 0;
  std::FILE* report_file = nullptr;
  std::vector<char> report_file_buffer;
  // While non-zero nothing reaches the report file: part breaks of the
  // message series stay out of it.
  int16_t report_file_suppressed = 0;
  // Rows in the current message part, kept by the reports.
  int16_t part_lines = 0;
  std::string report_title;  // at most kReportTitleMax characters

  // The system's own address, chosen by run_reports; it titles the header
  // and the messages.
  std::string system_address;
  int16_t system_zone = 0;
  int16_t system_net = 0;
  int16_t system_node = 0;

  // The message series.
  int16_t message_open = 0;
  int16_t last_msg_number = 0;
  int16_t part_number = 0;  // parts opened in this run
  std::FILE* message_file = nullptr;
  std::string message_path;  // the file of the open part

  // A write, flush or close error on an output file was reported.
  bool write_failed = false;
};

// Writes `text` to every active destination, without a line end.
void report_text(ReportSink& sink, std::string_view text);
// Ends the current line; reaches the message series only while a part is
// open, and does not trigger the header block.
void report_end_line(ReportSink& sink);
// Centred on 80 columns (40 - length/2 spaces), then a line end.
void report_centered(ReportSink& sink, std::string_view text);
// Centred text, then a centred underline of '=' of the same length.
void report_heading(ReportSink& sink, std::string_view text);

// Sets report_title, cut to its field.
void set_report_title(ReportSink& sink, std::string_view title);
// Appends " (continued)", as far as the field allows.
void mark_title_continued(ReportSink& sink);

// The header block: the centred title line with the system address, the -t
// title when given, an empty line.
void report_header(ReportSink& sink);
// The centred "Period: first to last" line of the date table.
void report_period_line(ReportSink& sink);

void open_report_file(ReportSink& sink);
// Ends the run's report file; a write error is reported and remembered.
void close_report_file(ReportSink& sink);

// Appends to the open message part, opening the next part first if none is.
void message_write(ReportSink& sink, std::string_view text);
// Writes the terminating NUL and closes the part, if one is open.
void message_close_part(ReportSink& sink);

}  // namespace rendo
