#include "reports/inbound_report.h"

#include <algorithm>
#include <numeric>

#include "platform/ascii.h"
#include "reports/exchange_sort.h"
#include "reports/period_told.h"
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

template <uint32_t NodeCounters::*Counter>
void sort_descending(NodeOrder& rows) {
  exchange_sort(
      rows, [](const NodeStats* node) { return node->*Counter; },
      [](uint32_t a, uint32_t b) { return a < b; });
}

// The columns a period's logs give. The bytes of the packets from a link
// are a Vorn log's, or else the mailer's of the bare packets; beside them
// the mailer's bytes of the bundles.
struct Columns {
  explicit Columns(const Store& store) {
    const PeriodTold told = period_told(store);
    using N = NodeCounters;
    vorn_bytes = told.node(kNodeBit<&N::packet_bytes>);
    bundles = told.mailer();
    packets = vorn_bytes || bundles;
    echo_in = told.node(kNodeBit<&N::echo_in>);
    echo_out = told.node(kNodeBit<&N::echo_sent>);
    dupes = told.node(kNodeBit<&N::dupes>);
    net_in = told.node(kNodeBit<&N::net_in>);
  }
  uint32_t packet_bytes(const NodeCounters& n) const {
    return vorn_bytes ? n.packet_bytes : n.mail_packet_bytes;
  }
  // What a link sent, in bytes: the -np order and its share.
  uint32_t received(const NodeCounters& n) const {
    return packet_bytes(n) + (bundles ? n.mail_bundle_bytes : 0);
  }
  bool any() const { return packets || echo_in || dupes || net_in; }
  // The link figures of the columns shown, as Told::node bits.
  uint32_t bits(const Options& o) const {
    using N = NodeCounters;
    uint32_t b = 0;
    if (vorn_bytes) b |= kNodeBit<&N::packet_bytes>;
    if (bundles) {
      b |= kNodeBit<&N::mail_bundle_bytes> | kNodeBit<&N::mail_packet_bytes>;
    }
    if (echo_in) b |= kNodeBit<&N::echo_in>;
    if (echo_out && o.show_outbound) b |= kNodeBit<&N::echo_sent>;
    if (dupes) b |= kNodeBit<&N::dupes>;
    if (net_in) b |= kNodeBit<&N::net_in>;
    return b;
  }

  bool vorn_bytes, packets, bundles, echo_in, echo_out, dupes, net_in;
};

bool is_listed(const NodeStats& node, const Columns& c) {
  return node.net_in != 0 || node.echo_in != 0 || c.received(node) != 0 ||
         node.echo_sent != 0 || node.dupes != 0;
}

// The share of TRAFFIC: of the duplicates with -nd, of the echomail with
// -ni, else of the bytes received; -1 where the logs tell no such figure.
float row_share(const NodeStats& node, const NodeCounters& totals, char letter,
                const Columns& c) {
  if (letter == 'D' && c.dupes && totals.dupes != 0) {
    return share_percent(node.dupes, totals.dupes);
  }
  if (letter == 'I' && c.echo_in && totals.echo_in != 0) {
    return share_percent(node.echo_in, totals.echo_in);
  }
  if (!c.packets) return -1.0f;
  if (c.received(totals) != 0) {
    return share_percent(c.received(node), c.received(totals));
  }
  return 0.0f;
}

bool has_share(const Columns& c, char letter) {
  return c.packets || (letter == 'D' && c.dupes) ||
         (letter == 'I' && c.echo_in);
}

void write_row(Reporting& r, std::string_view cell, const NodeCounters& n,
               float share, const Columns& c) {
  ReportSink& sink = r.sink;
  std::string line = format(" %-16s", std::string(cell).c_str());
  if (c.packets) line += format(" %12lu", lu(c.packet_bytes(n)));
  if (c.bundles) line += format(" %8lu", lu(n.mail_bundle_bytes));
  if (c.echo_in) line += format(" %8lu", lu(n.echo_in));
  if (r.options.show_outbound && c.echo_out) {
    line += format(" %8lu", lu(n.echo_sent));
  }
  if (c.dupes) line += format(" %8lu", lu(n.dupes));
  if (c.net_in) line += format(" %8lu", lu(n.net_in));
  if (has_share(c, r.options.net_sort)) {
    line += format(" %7.2f%%", static_cast<double>(share));
  }
  sink.report_text(line);
  sink.report_end_line();
}

// The two heading lines: the names, then each column's rule of '='.
void write_heads(Reporting& r, const Columns& c, bool rules) {
  auto head = [&](int width, const char* name) {
    return rules ? format(" %s", std::string(width, '=').c_str())
                 : format(" %*s", width, name);
  };
  std::string line = rules ? format(" %s", std::string(16, '=').c_str())
                           : format(" %-16s", "NET ADDRESS");
  if (c.packets) line += head(12, "PACKETS");
  if (c.bundles) line += head(8, "BUNDLES");
  if (c.echo_in) line += head(8, "ECHO IN");
  if (r.options.show_outbound && c.echo_out) line += head(8, "ECHO OUT");
  if (c.dupes) line += head(8, "DUPES");
  if (c.net_in) line += head(8, "NET IN");
  if (has_share(c, r.options.net_sort)) line += head(8, "TRAFFIC");
  r.sink.report_text(line);
  r.sink.report_end_line();
}

}  // namespace

NodeOrder inbound_order(const Store& store, char net_sort) {
  NodeOrder rows = table_order(store.nodes);
  if (net_sort == '0') return rows;  // the order the addresses came in
  const Columns columns(store);
  if (columns.vorn_bytes) {
    sort_descending<&NodeStats::packet_bytes>(rows);
  } else {
    exchange_sort(
        rows, [&](const NodeStats* node) { return columns.received(*node); },
        [](uint32_t a, uint32_t b) { return a < b; });
  }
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
  const Columns columns(r.store);
  if (!columns.any()) return;
  write_heads(r, columns, false);
  write_heads(r, columns, true);
}

void write_inbound_report(Reporting& r) {
  ReportSink& sink = r.sink;
  const Options& o = r.options;
  sink.set_report_title("Inbound Distribution Statistics");
  inbound_heading(r);
  sink.mark_title_continued();
  const Columns columns(r.store);
  if (!columns.any()) {
    sink.report_text(" The logs of this period tell no figures per link.");
    sink.report_end_line();
  } else {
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
      if (!is_listed(node, columns)) continue;
      const float share = row_share(node, totals, o.net_sort, columns);
      const std::string cell =
          filled_cell(node.address, kAddressColumns, o.filler);
      sink.break_part_if_full(PartEnd::kFooter, [&] { inbound_heading(r); });
      write_row(r, cell, node, share, columns);
      sink.count_part_line();
    }

    sink.report_end_line();
    // The label is padded with spaces, never the filler.
    write_row(r, "TOTALS:", totals, 100.0f, columns);
  }
  const PeriodTold told = period_told(r.store);
  write_logs_note(sink, told,
                  columns.any() && told.links_partial(columns.bits(r.options)));
  if (o.message_mode) sink.message_close_part();
}

}  // namespace rendo
