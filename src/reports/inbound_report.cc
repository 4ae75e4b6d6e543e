/*
 * Writes the table of inbound traffic per address, with a totals row under it.
 * write_inbound_report sums the counters first, since the shares divide by the totals, then walks
 * the pointers that inbound_order returns, so the store's own table never moves. inbound_heading
 * runs once at the start and again as the callback that opens a further message part. It takes its
 * title from the sink, which therefore has to be set before the first heading.
 */
#include "reports/inbound_report.h"

#include <algorithm>
#include <numeric>

#include "platform/ascii.h"
#include "reports/exchange_sort.h"
#include "reports/table_cells.h"

namespace rendo {

namespace {

constexpr size_t kAddressColumns = 16;

// -nN: zone:net/node numerically when both addresses read as three
// numbers, their folded texts otherwise. Mixing the two is not transitive
// (1:28/9 < 1:105/6 as numbers, 1:105/6 < 1:20 < 1:28/9 as texts), so the
// order is whatever the exchange passes leave.
struct AddressKey {
  bool numeric;
  int64_t number;  // zone, net, node packed so that comparison is numeric
  int text_rank;   // position among the folded texts
};

// The result is indexed like `rows`, so by_text only serves to hand out the ranks. Texts that
// compare equal share a rank: three rows reading b, a, b get 1, 0, 1, and the two b rows never
// count as out of order.
std::vector<AddressKey> address_keys(const NodeOrder& rows) {
  const int n = static_cast<int>(rows.size());
  std::vector<int> by_text(n);
  std::iota(by_text.begin(), by_text.end(), 0);
  std::stable_sort(by_text.begin(), by_text.end(), [&](int x, int y) {
    return compare_folded(rows[x]->address, rows[y]->address) < 0;
  });
  std::vector<AddressKey> keys(n);
  int rank = 0;
  for (int j = 0; j < n; ++j) {
    if (j > 0 && compare_folded(rows[by_text[j - 1]]->address,
                                rows[by_text[j]]->address) != 0) {
      ++rank;
    }
    keys[by_text[j]].text_rank = rank;
  }
  for (int i = 0; i < n; ++i) {
    int16_t zone = 0, net = 0, node = 0;
    AddressKey& key = keys[i];
    key.numeric =
        read_address_numbers(rows[i]->address, &zone, &net, &node) == 3;
    // Adding 32768 maps the signed net and node to 0..65535, so a negative one cannot borrow from
    // the field above it. Net -25536 becomes 7232 and net 1 becomes 32769, which keeps their
    // order. The zone stays signed on top, so zone -1 sorts below zone 1.
    key.number = key.numeric ? static_cast<int64_t>(zone) * 65536 * 65536 +
                                   static_cast<int64_t>(net + 32768) * 65536 +
                                   (node + 32768)
                             : 0;
  }
  return keys;
}

bool address_out_of_order(const AddressKey& a, const AddressKey& b) {
  if (a.numeric && b.numeric) return a.number > b.number;
  return a.text_rank > b.text_rank;
}

// Only a strictly smaller counter is out of order, so ties keep the order an earlier sort gave
// them.
template <uint32_t NodeCounters::*Counter>
void sort_descending(NodeOrder& rows) {
  exchange_sort(
      rows, [](const NodeStats* node) { return node->*Counter; },
      [](uint32_t a, uint32_t b) { return a < b; });
}

bool is_listed(const NodeStats& node) {
  return node.net_in != 0 || node.echo_in != 0 || node.packet_bytes != 0 ||
         node.echo_sent != 0 || node.dupes != 0;
}

// The letter chooses the counter only while that counter's total is nonzero, which also guards the
// division. Otherwise packet bytes decide: sorted by 'D' with no dupes at all, 300 of 400 bytes
// still gives 75%. The other letters use packet bytes from the start.
float row_share(const NodeStats& node, const NodeCounters& totals,
                char letter) {
  if (letter == 'D' && totals.dupes != 0) {
    return share_percent(node.dupes, totals.dupes);
  }
  if (letter == 'I' && totals.echo_in != 0) {
    return share_percent(node.echo_in, totals.echo_in);
  }
  if (totals.packet_bytes != 0) {
    return share_percent(node.packet_bytes, totals.packet_bytes);
  }
  return 0.0f;
}

// Serves the address rows and the totals row alike. %-16s pads but never cuts, so a 22-character
// cell pushes its figures six columns to the right.
void write_row(Reporting& r, std::string_view cell, const NodeCounters& n,
               float share) {
  ReportSink& sink = r.sink;
  sink.report_text(format(" %-16s %12lu %8lu ", std::string(cell).c_str(),
                          lu(n.packet_bytes), lu(n.echo_in)));
  if (r.options.show_outbound) {
    sink.report_text(format("%8lu ", lu(n.echo_sent)));
  }
  sink.report_text(format("%8lu %8lu %7.2f%%", lu(n.dupes), lu(n.net_in),
                          static_cast<double>(share)));
  sink.report_end_line();
}

}  // namespace

NodeOrder inbound_order(const Store& store, char net_sort) {
  NodeOrder rows = table_order(store.nodes);
  if (net_sort == '0') return rows;  // the order the addresses came in
  // Runs before the chosen sort so that ties there fall back to packet bytes. For 'N' it also
  // fixes the order the exchange passes start from, on which their result depends.
  sort_descending<&NodeStats::packet_bytes>(rows);
  switch (net_sort) {
    case 'D':
      sort_descending<&NodeStats::dupes>(rows);
      break;
    case 'I':
      sort_descending<&NodeStats::echo_in>(rows);
      break;
    case 'O':
      sort_descending<&NodeStats::echo_sent>(rows);
      break;
    case 'N':
      // The keys match the rows by position, so they are built only now, after the packet sort has
      // moved the rows.
      exchange_sort_passes(rows, address_keys(rows), address_out_of_order);
      break;
    default:
      break;
  }
  return rows;
}

void inbound_heading(Reporting& r) {
  ReportSink& sink = r.sink;
  sink.report_end_line();
  sink.report_end_line();
  sink.report_title_block();
  const bool wide = r.options.show_outbound;
  sink.report_text(
      format(" %-16s %12s %8s ", "NET ADDRESS", "PACKETS", "ECHO IN"));
  if (wide) sink.report_text(format("%8s ", "ECHO OUT"));
  sink.report_text(format("%8s %8s %8s", "DUPES", "NET IN", "TRAFFIC"));
  sink.report_end_line();
  const std::string rule8(8, '=');
  sink.report_text(format(" %-16s %12s %8s ", std::string(16, '=').c_str(),
                          std::string(12, '=').c_str(), rule8.c_str()));
  if (wide) sink.report_text(format("%8s ", rule8.c_str()));
  sink.report_text(
      format("%8s %8s %8s", rule8.c_str(), rule8.c_str(), rule8.c_str()));
  sink.report_end_line();
}

void write_inbound_report(Reporting& r) {
  ReportSink& sink = r.sink;
  const Options& o = r.options;
  sink.set_report_title("Inbound Distribution Statistics");
  inbound_heading(r);
  // Set after the first heading, so only the headings of further parts say "(continued)".
  sink.mark_title_continued();

  // Over every address, listed or not.
  NodeCounters totals;
  for (int i = 0; i < r.store.nodes.count(); ++i) totals += r.store.nodes[i];

  const NodeOrder order = inbound_order(r.store, o.net_sort);

  // Table rows count towards a message part.
  sink.reset_part_lines();
  for (const NodeStats* row : order) {
    const NodeStats& node = *row;
    // Only all five counters zero hide a row (a sum that wraps to 0 does
    // not).
    if (!is_listed(node)) continue;
    const float share = row_share(node, totals, o.net_sort);
    const std::string cell =
        filled_cell(node.address, kAddressColumns, o.filler);
    // Asked before the row is written and counted after it, so a table that ends exactly on a full
    // part opens no further part without rows.
    sink.break_part_if_full(PartEnd::kFooter, [&] { inbound_heading(r); });
    write_row(r, cell, node, share);
    sink.count_part_line();
  }

  sink.report_end_line();
  // The label is padded with spaces, never the filler.
  write_row(r, "TOTALS:", totals, 100.0f);
  if (o.message_mode) sink.message_close_part();
}

}  // namespace rendo
