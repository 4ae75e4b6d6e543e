#include "reports/dupe_report.h"

#include <new>

#include "platform/ascii.h"
#include "reports/exchange_sort.h"
#include "reports/inbound_report.h"
#include "reports/table_cells.h"

namespace rendo {

namespace {

constexpr int kNewBlock = 999;  // entries_on_line: the next entry starts one
constexpr size_t kNameColumns = 12;
constexpr int kEntriesPerLine = 3;
constexpr uint32_t kLargestTotal = 99999;
constexpr const char* kIndent = "             ";  // " %12s" of " "

struct DupeWriter {
  Reporting& r;
  ReportSink& sink;
  int entries_on_line = kNewBlock;
  uint32_t dupe_total = 0;

  // Only these lines count towards a message part, so addresses of at most
  // three areas never break one.
  void continuation_line() {
    sink.report_end_line();
    sink.count_part_line();
    sink.report_text(kIndent);
    entries_on_line = 0;
  }

  // No footer here: the part simply ends, and the address is announced
  // again at the top of the next one (and in the report file too).
  void break_part_if_full() {
    const PartEnd end =
        entries_on_line != 0 ? PartEnd::kLineEnd : PartEnd::kOpenLine;
    if (sink.break_part_if_full(end, [&] { sink.report_title_block(); })) {
      entries_on_line = kNewBlock;
    }
  }

  void write_block(const NodeStats& node) {
    const std::vector<DupeEntry> entries = node.dupe_list.entries();
    entries_on_line = kNewBlock;
    for (size_t i = 0; i < entries.size(); ++i) {
      const DupeEntry& entry = entries[i];
      const std::string_view area = r.store.dupe_tags.text(entry.tag);
      const bool long_name = area.size() > kNameColumns;
      break_part_if_full();
      if (entries_on_line == kNewBlock) {
        sink.report_end_line();
        sink.report_end_line();
        sink.report_text(format(" %-12s", node.address.c_str()));
        entries_on_line = 0;
      }
      if (entries_on_line >= kEntriesPerLine) continuation_line();
      const std::string count = format("%5lu  ", lu(entry.dupes));
      // A long name is never the third entry of a line.
      if (entries_on_line > 1 && long_name) continuation_line();
      sink.report_text(area);
      sink.report_text(" ");
      if (area.size() < kNameColumns) {
        sink.report_text(
            std::string(kNameColumns - area.size(), r.options.filler));
      }
      sink.report_text(count);
      ++entries_on_line;
      dupe_total += entry.dupes;
      // ... and always ends its line.
      if (long_name && i + 1 < entries.size()) continuation_line();
    }
  }

  void write_closing_lines() {
    sink.report_end_line();
    sink.report_end_line();
    if (dupe_total == 0) {
      sink.report_text(" No duplicates found!");
    } else if (dupe_total > kLargestTotal) {
      sink.report_text(format(" %-12s%-13s%5s", "TOTAL:", " ", "*****"));
    } else {
      sink.report_text(
          format(" %-12s%-13s%5lu", "TOTAL:", " ", lu(dupe_total)));
    }
    sink.report_end_line();
  }
};

}  // namespace

NodeOrder dupe_order(const Store& store, const Options& options) {
  NodeOrder rows = options.report_network
                       ? inbound_order(store, options.net_sort)
                       : table_order(store.nodes);
  // Purely textual: 1:105/6 sorts before 1:28/9.
  exchange_sort(
      rows,
      [](const NodeStats* node) { return std::string_view(node->address); },
      [](std::string_view a, std::string_view b) {
        return compare_folded(a, b) > 0;
      });
  if (options.dupe_sort == 'C') {
    exchange_sort(
        rows, [](const NodeStats* node) { return node->dupes; },
        [](uint32_t a, uint32_t b) { return a < b; });
  }
  return rows;
}

void write_dupe_report(Reporting& r) {
  ReportSink& sink = r.sink;
  sink.set_report_title("Duplicate Statistics");
  sink.message_close_part();
  sink.report_end_line();
  sink.report_end_line();
  sink.report_title_block();
  sink.mark_title_continued();
  // The report's working memory (sort keys, formatted pieces) is its "temp
  // work space"; running out of it ends the run with the report's own
  // message, the heading already written.
  try {
    const NodeOrder order = dupe_order(r.store, r.options);
    sink.reset_part_lines();
    DupeWriter writer{r, sink};
    for (const NodeStats* node : order) {
      if (!node->dupe_list.empty()) writer.write_block(*node);
    }
    writer.write_closing_lines();
  } catch (const std::bad_alloc&) {
    r.console.fail("unable to get temp work space for dupe report.\n");
  }
  sink.message_close_part();
}

}  // namespace rendo
