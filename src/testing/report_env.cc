/*
 * Drives the reports from a store that a test fills by hand. The switches are parsed first, then
 * entries are added, then the reports run and the output is closed, after which the file can be
 * read back. `console_mark` divides the captured console text into preparation and result, and
 * moves on with each parse and each date.
 */
#include "testing/report_env.h"

#include "platform/files.h"

namespace rendo::testing {

void ReportEnv::parse(const std::vector<std::string>& switches) {
  if (!switches.empty()) {
    std::vector<std::string> args = {"rendo"};
    args.insert(args.end(), switches.begin(), switches.end());
    parse_command_line(args, &options, console);
  }
  // Only when the switches chose neither destination, so that message mode alone does not also
  // write the file.
  if (options.report_to_file == 0 && options.message_mode == 0) {
    options.report_to_file = 1;
  }
  console_mark = console.captured().size();
}

DateStats& ReportEnv::date(std::string_view text) {
  DateStats& d = find_or_add_date(store, text);
  console_mark = console.captured().size();
  return d;
}

AreaStats& ReportEnv::area(std::string_view tag, uint32_t echo_in,
                           uint32_t echo_sent, uint32_t dupes) {
  AreaStats& a = find_or_add_area(store, tag);
  // Added, not assigned: two calls with an `echo_in` of 5 for one tag leave it 10 higher.
  a.echo_in += echo_in;
  a.echo_sent += echo_sent;
  a.dupes += dupes;
  return a;
}

NodeStats& ReportEnv::node(std::string_view address, uint32_t packet_bytes_to) {
  NodeStats& n = find_or_add_node(store, address);
  n.packet_bytes_to += packet_bytes_to;
  return n;
}

void ReportEnv::run() {
  run_reports(reporting);
  finish();
}

void ReportEnv::finish() {
  message_close_part(sink);
  close_report_file(sink);
}

std::string ReportEnv::console_output() const {
  return console.captured().substr(console_mark);
}

std::string ReportEnv::report(const std::string& name) const {
  if (!file_exists(name)) return "<none>";
  return read_file(name);
}

std::string lines(const std::vector<std::string>& text) {
  std::string out;
  for (const std::string& line : text) {
    out += line;
    out += kTextLineEnd;
  }
  return out;
}

std::string pad(int n, std::string_view text) {
  return std::string(n, ' ') + std::string(text);
}

}  // namespace rendo::testing
