// The report driver: picks the system's own address, repairs out-of-range
// zones, then runs the selected reports in their fixed order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "options/options.h"
#include "output/message_writer.h"
#include "output/report_header.h"
#include "output/sink.h"
#include "platform/console.h"
#include "store/store.h"

namespace rendo {

inline constexpr int16_t kHighestZone = 4095;

// What the reports work with: the store, the sink and the values the driver
// computes for them.
struct Reporting {
  const Options& options;
  Store& store;
  ReportSink& sink;
  Console& console;
  int16_t areas_read = 0;  // an areas file was found (Zero Traffic warns)

  // Over the areas that do not count as zero traffic; set before the
  // EchoMail Traffic and Zero Traffic reports.
  int16_t zero_area_count = 0;
  uint32_t traffic_in_total = 0;
  uint32_t traffic_sent_total = 0;
  uint32_t traffic_dupes_total = 0;
};

// A report's order of the areas or addresses. Each report sorts one of its
// own and leaves the store's tables in the order their entries came in.
using AreaOrder = std::vector<const AreaStats*>;
using NodeOrder = std::vector<const NodeStats*>;

// The entries of `table` in the order they came in.
template <class Record, std::string Record::*Key>
std::vector<const Record*> table_order(const Table<Record, Key>& table) {
  std::vector<const Record*> order;
  order.reserve(table.count());
  for (int i = 0; i < table.count(); ++i) order.push_back(&table[i]);
  return order;
}

// Runs once per run when the date table is not empty.
void run_reports(Reporting& r);

// The system_address of the address table.
std::string system_address(const Store& store);
// system_address with its zone, net and node.
SystemAddress choose_system_address(const Store& store);
// Rewrites addresses whose zone is above kHighestZone with `system_zone`.
void fix_address_zones(Store& store, int16_t system_zone);
// Traffic at or below the -z threshold (compared unsigned) counts as none.
bool is_zero_traffic(const AreaStats& area, uint32_t threshold);
// Counts the zero-traffic areas and sums the traffic of the others.
void compute_traffic_totals(Reporting& r);

// Reads "%d:%d/%d" as 16-bit numbers; returns how many were read.
int read_address_numbers(std::string_view address, int16_t* zone, int16_t* net,
                         int16_t* node);

}  // namespace rendo
