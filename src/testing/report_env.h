// A run's report state without log files: tests fill the store directly,
// give the switches, and run the reports into a scratch directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"
#include "output/report_driver.h"
#include "output/sink.h"
#include "platform/console.h"
#include "store/store.h"
#include "testing/test_env.h"

namespace rendo::testing {

struct ReportEnv {
  ScratchDir dir;
  Console console;
  Options options;
  Store store{console};
  ReportSink sink{options, store, console};
  Reporting reporting{options, store, sink, console};

  // Parses the switches as the command line would and applies the default
  // destination (the report file unless -m was given). Console output from
  // here on is what console_output() returns.
  void parse(const std::vector<std::string>& switches);

  DateStats& date(std::string_view text);
  AreaStats& area(std::string_view tag, uint32_t echo_in = 0,
                  uint32_t echo_sent = 0, uint32_t dupes = 0);
  NodeStats& node(std::string_view address, uint32_t packet_bytes_to = 0);

  // run_reports, then the closing the main sequence does.
  void run();
  // Ends the output as the main sequence does after the reports.
  void finish();

  std::string console_output() const;
  // The report file, or "<none>" when it was never created.
  std::string report(const std::string& name = "RENDO.RPT") const;

  size_t console_mark = 0;
};

// Lines joined with the report file's line end, each line ended.
std::string lines(const std::vector<std::string>& text);
// `text` preceded by `n` spaces.
std::string pad(int n, std::string_view text);

}  // namespace rendo::testing
