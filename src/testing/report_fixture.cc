/*
 * Fills a store by hand, runs the reports over it and reads back what they wrote. The fill helpers
 * find or add an entry and then add to its counters, so calls for the same key accumulate. run()
 * works on the same options, store and sink, and the functions that read the output first close
 * the sink's file or part. Message parts are looked for in the working directory, so a test must
 * stay in its scratch directory throughout.
 */
#include "testing/report_fixture.h"

#include <algorithm>

#include "driver/command_line.h"
#include "output/message_writer.h"
#include "platform/scan.h"
#include "testing/store_fill.h"

namespace rendo::testing {

void ReportEnv::set_clock(const char* seconds) { epoch_env.set(seconds); }

void ReportEnv::parse(const std::vector<std::string>& switches) {
  if (!switches.empty()) {
    std::vector<std::string> args = {"rendo"};
    args.insert(args.end(), switches.begin(), switches.end());
    parse_command_line(args, &options, console);
  } else {
    // What the parser leaves without a switch (it would show the usage).
    options.report_to_file = 1;
  }
  // The mark is taken after parsing, so whatever the parser printed stays out of console_output().
  console_mark = console.captured().size();
}

void ReportEnv::use_messages(bool also_file) {
  testing::make_dir("msgs");
  options.message_mode = 1;
  options.msg_dir = "MSGS";
  options.report_to_file = also_file ? 1 : 0;
}

DateStats& ReportEnv::date(std::string_view text) {
  // A reader announces every new day.
  const bool added = store.dates.find(text) < 0;
  // The lookup above must come before this call, which would make each date look known already.
  DateStats& d = find_or_add_date(store, text);
  if (added) console.print("  processing %s\n", d.date.c_str());
  console_mark = console.captured().size();
  // The period goes from the table's first entry to its last, in table order. The table cannot be
  // empty here, since the date was just found or added.
  sink.set_period(store.dates[0].date,
                  store.dates[store.dates.count() - 1].date);
  return d;
}

void ReportEnv::add_days(int count) {
  for (int i = 0; i < count; ++i) {
    // Day i = 27 gives 1994-01-28 and i = 28 gives 1994-02-01; i = 335 is 1994-12-28, and one more
    // would ask for month 13.
    date(format("1994-%02d-%02d", i / 28 + 1, i % 28 + 1));
  }
}

AreaStats& ReportEnv::area(std::string_view tag, uint32_t echo_in,
                           uint32_t echo_sent, uint32_t dupes) {
  AreaStats& a = find_or_add_area(store, tag);
  // Two calls with echo_in 5 leave 10; a call with the default counts just makes sure that the
  // entry exists.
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
  sink.message_close_part();
  sink.close_report_file();
}

std::string ReportEnv::console_output() const {
  return console.captured().substr(console_mark);
}

std::string ReportEnv::report_file() {
  sink.close_report_file();
  if (!file_exists(options.report_name)) return "(no report file)";
  return read_text_output(options.report_name);
}

std::vector<std::string> ReportEnv::report_lines(size_t first) {
  std::vector<std::string> all = split_lines(report_file(), "\n");
  // With three lines, `first` = 3 gives an empty result but `first` = 4 gives all three.
  if (all.size() < first) return all;
  return std::vector<std::string>(all.begin() + first, all.end());
}

std::vector<MessagePart> ReportEnv::message_parts() {
  sink.message_close_part();
  std::vector<FoundFile> found = find_files("msgs/*.MSG");
  // Sorted by number, since text order would put 10.MSG before 2.MSG.
  std::sort(found.begin(), found.end(),
            [](const FoundFile& a, const FoundFile& b) {
              return parse_atoi(a.name) < parse_atoi(b.name);
            });
  std::vector<MessagePart> parts;
  for (const FoundFile& file : found) {
    std::string bytes = read_file("msgs/" + file.name);
    MessagePart part;
    part.name = file.name;
    // A bad part fails the test but is still returned with its name alone, so the number of parts
    // stays right and the later ones are read too.
    if (bytes.size() <= kMessageHeaderSize || bytes.back() != '\0') {
      ADD_FAILURE() << file.name << " is not a complete message part";
      parts.push_back(part);
      continue;
    }
    // Reads from byte 72 of the header up to the first NUL.
    part.subject = std::string(bytes.c_str() + 72);
    part.body =
        bytes.substr(kMessageHeaderSize, bytes.size() - kMessageHeaderSize - 1);
    parts.push_back(part);
  }
  return parts;
}

std::vector<std::string> ReportEnv::addresses() const {
  return addresses(table_order(store.nodes));
}

std::vector<std::string> ReportEnv::area_names() const {
  return area_names(table_order(store.areas));
}

std::vector<std::string> ReportEnv::addresses(const NodeOrder& order) {
  std::vector<std::string> result;
  for (const NodeStats* node : order) result.push_back(node->address);
  return result;
}

std::vector<std::string> ReportEnv::area_names(const AreaOrder& order) {
  std::vector<std::string> result;
  for (const AreaStats* area : order) result.push_back(area->name);
  return result;
}

std::string lines(const std::vector<std::string>& text, std::string_view end) {
  std::string joined;
  for (const std::string& line : text) {
    joined += line;
    joined += end;
  }
  return joined;
}

// "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a". `end` must not be empty, or `start`
// would never advance.
std::vector<std::string> split_lines(std::string_view text,
                                     std::string_view end) {
  std::vector<std::string> result;
  size_t start = 0;
  while (start < text.size()) {
    size_t found = text.find(end, start);
    if (found == std::string_view::npos) {
      result.emplace_back(text.substr(start));
      break;
    }
    result.emplace_back(text.substr(start, found - start));
    start = found + end.size();
  }
  return result;
}

std::string pad(int n, std::string_view text) {
  return std::string(n, ' ') + std::string(text);
}

}  // namespace rendo::testing
