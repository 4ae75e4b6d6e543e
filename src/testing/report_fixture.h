// The report state of one run without log files: tests fill the store
// directly, give the switches, run the reports in a scratch directory and
// read back the report file and the message parts.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "options/options.h"
#include "output/sink.h"
#include "platform/console.h"
#include "platform/files.h"
#include "reports/report_driver.h"
#include "store/store.h"
#include "testing/test_env.h"

namespace rendo::testing {

struct MessagePart {
  std::string name;     // e.g. "2.msg"
  std::string subject;  // the header's subject field
  std::string body;     // the text after the header, CR line ends, no NUL
};

// Nothing is parsed or opened on construction; the clock is fixed at
// 1994-01-01 00:00 UTC so that message parts are reproducible.
struct ReportEnv {
  // Fixes "now" at `seconds` since 1970; TZ is UTC, so it is the local time
  // too.
  void set_clock(const char* seconds);

  // Parses the switches as the command line would and applies the default
  // destination (the report file unless -m was given). Console output from
  // here on is what console_output() returns.
  void parse(const std::vector<std::string>& switches);
  // Sets the message series on, into the subdirectory "msgs" (named "MSGS"
  // as the command line would store it), with or without the report file.
  void use_messages(bool also_file);

  // The fill helpers add to the store. date() and add_days() move the start
  // of console_output() past the lines the dates print, and hand the period
  // to the sink as run_reports does.
  DateStats& date(std::string_view text);
  // Adds `count` days 1994-01-01, 1994-01-02, ... (28 to a month, so at
  // most 336).
  void add_days(int count);
  AreaStats& area(std::string_view tag, uint32_t echo_in = 0,
                  uint32_t echo_sent = 0, uint32_t dupes = 0);
  NodeStats& node(std::string_view address, uint32_t packet_bytes_to = 0);

  // run_reports, then the closing the main sequence does.
  void run();
  // Ends the output as the main sequence does after the reports.
  void finish();

  std::string console_output() const;
  // Closes the report file and returns its contents with LF line ends
  // (read_text_output), or "(no report file)" when it was never created.
  std::string report_file();
  // The report file's lines from line `first` on (all of them when there
  // are fewer).
  std::vector<std::string> report_lines(size_t first = 0);
  // Closes the open part; every message part in number order, each of which
  // must end in its NUL.
  std::vector<MessagePart> message_parts();

  // The tables in the order their entries came in.
  std::vector<std::string> addresses() const;
  std::vector<std::string> area_names() const;
  // The texts of a report's order.
  static std::vector<std::string> addresses(const NodeOrder& order);
  static std::vector<std::string> area_names(const AreaOrder& order);

  // Declared first: put back after everything else has gone.
  ScopedEnv tz_env{"TZ", "UTC"};
  ScopedEnv epoch_env{"SOURCE_DATE_EPOCH", "757382400"};
  ScratchDir dir;
  Console console;
  Options options;
  Store store;
  ReportSink sink{options, console};
  Reporting reporting{options, store, sink, console};
  size_t console_mark = 0;
};

// The same state as a test fixture, with the default destination applied.
class ReportTest : public ::testing::Test, public ReportEnv {
 protected:
  ReportTest() { parse({}); }
};

// The lines joined, each ended by `end` (LF, as report_file() gives the
// report file's lines, unless told).
std::string lines(const std::vector<std::string>& text,
                  std::string_view end = "\n");
// The lines of `text` split at `end`; the last piece, when not ended, too.
std::vector<std::string> split_lines(std::string_view text,
                                     std::string_view end);
// `text` preceded by `n` spaces: how the tests write centred and
// right-aligned lines, each column worked out by hand.
std::string pad(int n, std::string_view text);

}  // namespace rendo::testing
