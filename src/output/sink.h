// The report sink: every report line goes through here to the report file,
// the message series, or both. The report file is created at the first
// output that reaches it (never when nothing does); a message part is
// opened whenever text arrives and none is open. The header block is
// written once, before the first text of the run. A long report breaks into
// further message parts through break_part_if_full, which keeps the report
// file out of the break.
//
// The report file is written under a temporary name beside it and put in
// place whole, so that a run that fails or is interrupted leaves the
// earlier report as it was; a device or a pipe is written directly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "options/options.h"
#include "output/message_writer.h"
#include "platform/console.h"
#include "platform/interrupt.h"

namespace rendo {

inline constexpr int kPartLineLimit = 100;
inline constexpr size_t kReportTitleMax = 71;
inline constexpr const char* kContinuedFooter = "(continued in next message)";
inline constexpr const char* kContinuedSuffix = " (continued)";

// How a message part ends when a long report breaks it.
enum class PartEnd {
  kFooter,    // a line end, then the centred "(continued in next message)"
  kLineEnd,   // a line end only
  kOpenLine,  // nothing: the part ends on its open line
};

// The output state of the run; owned by the main sequence.
class ReportSink {
 public:
  ReportSink(const Options& options, Console& console)
      : options_(options), console_(console), messages_(options, console) {}
  ~ReportSink();  // closes whatever is still open, as it is
  ReportSink(const ReportSink&) = delete;
  ReportSink& operator=(const ReportSink&) = delete;

  // What the header block, the message parts and the period lines name;
  // handed over by the report driver before the reports run.
  void set_system_address(const SystemAddress& system) { system_ = system; }
  void set_period(std::string_view first_date, std::string_view last_date);

  // Writes `text` to every active destination, without a line end.
  void report_text(std::string_view text);
  // Ends the current line; reaches the message series only while a part is
  // open, and does not trigger the header block.
  void report_end_line();
  // Centred on 80 columns (40 - length/2 spaces), then a line end.
  void report_centered(std::string_view text);
  // Centred text, then a centred underline of '=' of the same length.
  void report_heading(std::string_view text);
  // The report's title as a heading, the centred "Period: first to last"
  // line and an empty line: the top of a report, and of every further
  // message part it fills.
  void report_title_block();

  // The title of the report being written; every message subject and
  // repeated heading carries it.
  const std::string& report_title() const { return report_title_; }
  // Sets the title, cut to kReportTitleMax characters.
  void set_report_title(std::string_view title);
  // Appends " (continued)", as far as the field allows.
  void mark_title_continued();

  // A long report counts its rows per message part, from reset_part_lines
  // on; which rows count is the report's own rule.
  void reset_part_lines() { part_lines_ = 0; }
  void count_part_line() { ++part_lines_; }
  int16_t part_lines() const { return part_lines_; }
  // Before a row: in message mode, once more than kPartLineLimit rows are
  // counted, ends the part as `end` says, closes it, writes `heading` (the
  // report's heading block, which opens the next part) and counts from 0
  // again. Nothing of this reaches the report file. True when it broke.
  bool break_part_if_full(PartEnd end, const std::function<void()>& heading);

  // Writes the terminating NUL and closes the open message part, if any.
  void message_close_part() { messages_.close_part(); }
  bool message_open() const { return messages_.is_open(); }

  // Ends the run's report file and, when it and every message part were
  // written without error, puts it in place under its name; a write error
  // is reported and remembered.
  void close_report_file();
  // The run failed: a report file not yet in place is removed, so that the
  // earlier one stays as it was, and the run's message parts go again
  // (MessageSeries::take_back).
  void take_back();
  // The run went through: its message parts stay, also when an interrupt
  // comes.
  void keep_messages() { messages_.keep(); }
  // A write, flush or close error on an output file was reported.
  bool write_failed() const {
    return report_write_failed_ || messages_.write_failed();
  }

  // From now on the first text writes no header block.
  void mark_header_written() { header_written_ = true; }

 private:
  // The centred title line with the system address, the -t title when
  // given, an empty line.
  void report_header();
  void open_report_file();
  // The report file under a temporary name, or the file itself when it
  // cannot be replaced; nullptr when neither can be opened.
  std::FILE* create_report_file();
  // Closes the report file as it is and removes it if it is not in place.
  void discard_report_file();
  void report_file_write(std::string_view text);
  // Appends to the open message part, opening the next part first if none
  // is.
  void message_write(std::string_view text);

  const Options& options_;
  Console& console_;
  SystemAddress system_;
  std::string first_date_;
  std::string last_date_;

  bool header_written_ = false;
  bool report_file_open_ = false;  // stays set after the close
  std::FILE* report_file_ = nullptr;
  std::vector<char> report_file_buffer_;
  // While the report file is written under report_temp_, the file it
  // replaces; both empty when it is written in place.
  std::string report_temp_;
  std::string report_target_;
  InterruptRemoval report_made_;
  // While set nothing reaches the report file: part breaks of the message
  // series stay out of it.
  bool report_file_held_back_ = false;
  bool report_write_failed_ = false;

  int16_t part_lines_ = 0;
  std::string report_title_;  // at most kReportTitleMax characters
  MessageSeries messages_;
};

}  // namespace rendo
