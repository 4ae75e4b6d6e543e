/*
 * Reads a history file into a fresh store and renders that store as text, one line per day,
 * address and area, plus one line that sums the addresses. Both public functions run the same
 * routine and differ only in a flag, which adds the figures that depend on packet origin or kind
 * of run. Lines are sorted once they are finished text, so the order of the store's tables does
 * not reach the result.
 */
#include "testing/history_totals.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <vector>

#include "history/history_reader.h"
#include "platform/console.h"
#include "store/store.h"

namespace rendo::testing {

namespace {

std::string totals(const std::string& path, bool origins) {
  Store store;
  Console console;
  read_history_file(store, path, console);
  std::vector<std::string> lines;
  for (int i = 0; i < store.dates.count(); ++i) {
    const DateStats& d = store.dates[i];
    std::ostringstream line;
    line << "day " << d.date << " " << d.first_time << " " << d.last_time << " "
         << d.echo_in << " " << d.echo_sent << " " << d.dupes << " "
         << d.bundle_bytes << " " << d.bundles << " " << d.packet_bytes << " "
         << d.packets << " " << d.run_time << " " << d.runs << " " << d.net_in
         << " " << d.net_out;
    if (origins) {
      line << " " << d.toss_time << " " << d.scan_time << " "
           << d.toss_scan_time;
    }
    lines.push_back(line.str());
  }
  // Summed over the nodes whatever the flag says, so echomail and duplicates still get compared
  // when the per-address split is left out.
  uint64_t echo_in = 0, echo_sent = 0, dupes = 0;
  for (int i = 0; i < store.nodes.count(); ++i) {
    const NodeStats& n = store.nodes[i];
    echo_in += n.echo_in;
    echo_sent += n.echo_sent;
    dupes += n.dupes;
    std::ostringstream line;
    line << "address " << n.address << " " << n.packet_bytes << " " << n.packets
         << " " << n.packet_bytes_to;
    if (origins) {
      line << " " << n.echo_in << " " << n.echo_sent << " " << n.dupes << " "
           << n.reserved_1 << " " << n.reserved_2 << " " << n.net_in << " "
           << n.net_out;
      std::vector<std::string> pairs;
      for (const DupeEntry& e : n.dupe_list.entries()) {
        pairs.push_back(std::string(store.dupe_tags.text(e.tag)) + "=" +
                        std::to_string(e.dupes));
      }
      std::sort(pairs.begin(), pairs.end());
      for (const std::string& p : pairs) line << " " << p;
    }
    lines.push_back(line.str());
  }
  lines.push_back("all addresses " + std::to_string(echo_in) + " " +
                  std::to_string(echo_sent) + " " + std::to_string(dupes));
  // Slot s of daily_in belongs to the date at index s, so the loop stays below both the date count
  // and kDailySlots.
  const int slots = std::min(store.dates.count(), kDailySlots);
  for (int i = 0; i < store.areas.count(); ++i) {
    const AreaStats& a = store.areas[i];
    std::ostringstream line;
    line << "area " << a.name << " " << a.echo_in << " " << a.echo_sent << " "
         << a.dupes;
    std::vector<std::string> days;
    for (int s = 0; s < slots; ++s) {
      if (a.daily_in[s] != 0) {
        // The date's text stands in for its slot number, which depends on the order the dates were
        // added in.
        days.push_back(store.dates[s].date + "=" +
                       std::to_string(a.daily_in[s]));
      }
    }
    std::sort(days.begin(), days.end());
    for (const std::string& d : days) line << " " << d;
    lines.push_back(line.str());
  }
  // A plain text sort: address lines come first, then the sum, areas and days, and 9:9/10 goes
  // before 9:9/2.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

}  // namespace

std::string history_totals(const std::string& path) {
  return totals(path, true);
}

std::string history_totals_without_origins(const std::string& path) {
  return totals(path, false);
}

}  // namespace rendo::testing
