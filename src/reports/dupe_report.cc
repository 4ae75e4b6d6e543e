#include "reports/dupe_report.h"

#include <new>

#include "platform/ascii.h"
#include "reports/exchange_sort.h"
#include "reports/table_cells.h"

namespace rendo {

namespace {

constexpr int kNewBlock = 999;  // entries_on_line: the next entry starts one
constexpr size_t kNameColumns = 12;
constexpr int kEntriesPerLine = 3;
constexpr int16_t kWrapLineLimit = 100;
constexpr uint32_t kLargestTotal = 99999;
constexpr const char* kIndent = "             ";  // " %12s" of " "

void sort_addresses(Reporting& r) {
  const bool by_count = r.options.dupe_sort == 'C';
  r.store.nodes.reorder([&](std::vector<std::unique_ptr<NodeStats>>& rows) {
    // Purely textual: 1:105/6 sorts before 1:28/9.
    exchange_sort(
        rows, [](const auto& node) { return std::string_view(node->address); },
        [](std::string_view a, std::string_view b) {
          return compare_folded(a, b) > 0;
        });
    if (by_count) {
      exchange_sort(
          rows, [](const auto& node) { return node->dupes; },
          [](uint32_t a, uint32_t b) { return a < b; });
    }
  });
}

struct DupeWriter {
  Reporting& r;
  ReportSink& sink;
  int entries_on_line = kNewBlock;
  int16_t wrap_lines = 0;
  uint32_t dupe_total = 0;

  void continuation_line() {
    report_end_line(sink);
    ++wrap_lines;
    report_text(sink, kIndent);
    entries_on_line = 0;
  }

  // No footer here: the part simply ends, and the address is announced
  // again at the top of the next one (and in the report file too).
  void part_break() {
    ++sink.report_file_suppressed;
    if (entries_on_line != 0) report_end_line(sink);
    message_close_part(sink);
    report_heading(sink, sink.report_title);
    report_period_line(sink);
    report_end_line(sink);
    entries_on_line = kNewBlock;
    wrap_lines = 0;
    sink.report_file_suppressed = 0;
  }

  void write_block(const NodeStats& node) {
    const std::vector<DupeEntry>& entries = node.dupe_list.entries();
    entries_on_line = kNewBlock;
    for (size_t i = 0; i < entries.size(); ++i) {
      const DupeEntry& entry = entries[i];
      const bool long_name = entry.area.size() > kNameColumns;
      if (r.options.message_mode != 0 && wrap_lines > kWrapLineLimit) {
        part_break();
      }
      if (entries_on_line == kNewBlock) {
        report_end_line(sink);
        report_end_line(sink);
        report_text(sink, format(" %-12s", node.address.c_str()));
        entries_on_line = 0;
      }
      if (entries_on_line >= kEntriesPerLine) continuation_line();
      const std::string count = format("%5lu  ", lu(entry.dupes));
      // A long name is never the third entry of a line.
      if (entries_on_line > 1 && long_name) continuation_line();
      report_text(sink, entry.area);
      report_text(sink, " ");
      if (entry.area.size() < kNameColumns) {
        report_text(sink, std::string(kNameColumns - entry.area.size(),
                                      r.options.filler));
      }
      report_text(sink, count);
      ++entries_on_line;
      dupe_total += entry.dupes;
      // ... and always ends its line.
      if (long_name && i + 1 < entries.size()) continuation_line();
    }
  }

  void write_closing_lines() {
    report_end_line(sink);
    report_end_line(sink);
    if (dupe_total == 0) {
      report_text(sink, " No duplicates found!");
    } else if (dupe_total > kLargestTotal) {
      report_text(sink, format(" %-12s%-13s%5s", "TOTAL:", " ", "*****"));
    } else {
      report_text(sink,
                  format(" %-12s%-13s%5lu", "TOTAL:", " ", lu(dupe_total)));
    }
    report_end_line(sink);
  }
};

}  // namespace

void write_dupe_report(Reporting& r) {
  ReportSink& sink = r.sink;
  set_report_title(sink, "Duplicate Statistics");
  message_close_part(sink);
  report_end_line(sink);
  report_end_line(sink);
  report_heading(sink, sink.report_title);
  report_period_line(sink);
  report_end_line(sink);
  mark_title_continued(sink);
  // The report's working memory (sort keys, formatted pieces) is its "temp
  // work space"; running out of it ends the run with the report's own
  // message, the heading already written.
  try {
    sort_addresses(r);
    DupeWriter writer{r, sink};
    for (int i = 0; i < r.store.nodes.count(); ++i) {
      const NodeStats& node = r.store.nodes[i];
      if (!node.dupe_list.empty()) writer.write_block(node);
    }
    writer.write_closing_lines();
  } catch (const std::bad_alloc&) {
    r.console.fail("unable to get temp work space for dupe report.\n");
  }
  message_close_part(sink);
}

}  // namespace rendo
