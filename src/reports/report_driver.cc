/*
 * Prepares the store and the shared values, then runs the selected reports one after another on
 * the same Reporting. The system address is chosen first because the zone repair needs its zone,
 * and the repair precedes the reports so that they print the corrected addresses.
 */
#include "reports/report_driver.h"

#include "platform/scan.h"
#include "reports/dupe_report.h"
#include "reports/inbound_report.h"
#include "reports/runtime_report.h"
#include "reports/traffic_report.h"
#include "reports/zero_report.h"

namespace rendo {

// Stops at the first part that does not fit and leaves the remaining targets unwritten, so callers
// either preset them or check for 3. "2:280" returns 2 with node untouched. Text after the node is
// ignored, and values are cut to 16 bits, so 40000 becomes -25536.
int read_address_numbers(std::string_view address, int16_t* zone, int16_t* net,
                         int16_t* node) {
  int16_t* targets[] = {zone, net, node};
  const char separators[] = {':', '/'};
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (pos >= address.size() || address[pos] != separators[i - 1]) return i;
      ++pos;
    }
    int32_t value;
    if (!scan_i32(address, &pos, &value)) return i;
    *targets[i] = static_cast<int16_t>(value);
  }
  return 3;
}

std::string system_address(const Store& store) {
  return system_address(store.nodes.count(), [&](size_t i) {
    const NodeStats& node = store.nodes[static_cast<int>(i)];
    return AddressBytes{node.address, node.packet_bytes_to};
  });
}

SystemAddress choose_system_address(const Store& store) {
  SystemAddress system;
  system.text = system_address(store);
  read_address_numbers(system.text, &system.zone, &system.net, &system.node);
  return system;
}

void fix_address_zones(Store& store, int16_t system_zone) {
  store.nodes.reorder([&](std::vector<std::unique_ptr<NodeStats>>& rows) {
    for (auto& node : rows) {
      int16_t zone, net, node_number;
      // The numbers have no initial values, so the count is tested before the zone is looked at.
      if (read_address_numbers(node->address, &zone, &net, &node_number) == 3 &&
          zone > kHighestZone) {
        node->address = format("%d:%d/%d", system_zone, net, node_number);
      }
    }
  });
}

// Inbound echomail decides when there is any; sent and dupes matter only without it. At a
// threshold of 5, an area with 3 in and 100 sent is zero traffic, while one with 0 in and 100 sent
// is not.
bool is_zero_traffic(const AreaStats& area, uint32_t threshold) {
  if (area.echo_in > threshold) return false;
  if (area.echo_in != 0) return true;
  return area.echo_sent <= threshold && area.dupes <= threshold;
}

void compute_traffic_totals(Reporting& r) {
  // Starts from zero, so a second call does not add to the first.
  r.traffic_in_total = r.traffic_sent_total = r.traffic_dupes_total = 0;
  r.zero_area_count = 0;
  for (int i = 0; i < r.store.areas.count(); ++i) {
    const AreaStats& area = r.store.areas[i];
    if (is_zero_traffic(area, r.options.zero_threshold)) {
      ++r.zero_area_count;
    } else {
      r.traffic_in_total += area.echo_in;
      r.traffic_sent_total += area.echo_sent;
      r.traffic_dupes_total += area.dupes;
    }
  }
}

// The order is fixed, whatever the order of the -r letters: Runtime
// Statistics, Inbound Distribution, Duplicate Statistics, then the totals
// shared by EchoMail Traffic and Zero Traffic, those two reports, and the
// end of the last message part.
void run_reports(Reporting& r) {
  const Options& o = r.options;
  const SystemAddress system = choose_system_address(r.store);
  fix_address_zones(r.store, system.zone);
  r.sink.set_system_address(system);
  const auto& dates = r.store.dates;
  if (dates.count() > 0) {
    r.sink.set_period(dates[0].date, dates[dates.count() - 1].date);
  }
  if (o.report_runtime) write_runtime_report(r);
  if (o.report_network) write_inbound_report(r);
  if (o.report_dupes) write_dupe_report(r);
  if (o.report_traffic || o.report_zero) compute_traffic_totals(r);
  if (o.report_traffic) write_traffic_report(r);
  if (o.report_zero) write_zero_report(r);
  r.sink.message_close_part();
}

}  // namespace rendo
