/*
 * Checks the driver's steps one by one on small stores, then whole runs through run_reports. The
 * tables of cases hold the input beside the expected result, mostly at the limits: ties, 16-bit
 * wrapping, the highest zone and the threshold. Node positions matter, since the first of two
 * equal entries wins and repaired entries are checked by index.
 */
#include "reports/report_driver.h"

#include <gtest/gtest.h>

#include "testing/report_fixture.h"

namespace rendo {
namespace {

using testing::lines;
using testing::pad;
using testing::ReportEnv;

// One node entry: its address and the packet bytes sent to it, the only count that the choice of
// the system address looks at.
struct TestNode {
  std::string address;
  uint32_t bytes_to;
};

// Numbers are cut to 16 bits: 70000 becomes 70000 - 65536 = 4464 and 65537 becomes 1. The text is
// cut to 63 characters before its numbers are read, so the last case reads 63 nines, not 70.
TEST(SystemAddressTest, MostPacketBytesReceivedWinsFirstOnTies) {
  const struct {
    std::vector<TestNode> nodes;
    std::string address;
    int16_t zone, net, node;
  } cases[] = {
      {{}, "", 0, 0, 0},
      {{{"2:250/10", 0}, {"local/unk", 0}}, "", 0, 0, 0},
      {{{"2:250/10", 5}, {"2:250/11", 9}, {"2:250/12", 9}},
       "2:250/11",
       2,
       250,
       11},
      {{{"1:105/6", 4294967295u}, {"2:250/1", 7}}, "1:105/6", 1, 105, 6},
      {{{"250/10", 1}}, "250/10", 250, 0, 0},  // no zone: net/node only
      {{{"2:250/10.3@fidonet", 1}}, "2:250/10.3@fidonet", 2, 250, 10},
      {{{"2:250", 1}}, "2:250", 2, 250, 0},
      {{{"local/unk", 1}}, "local/unk", 0, 0, 0},
      {{{"70000:-1/65537", 1}}, "70000:-1/65537", 4464, -1, 1},
      // 10^63 - 1 is -1 modulo 2^16.
      {{{std::string(70, '9'), 1}}, std::string(63, '9'), -1, 0, 0},
  };
  for (const auto& c : cases) {
    ReportEnv env;
    for (const TestNode& n : c.nodes) env.node(n.address, n.bytes_to);
    const SystemAddress system = choose_system_address(env.store);
    EXPECT_EQ(system_address(env.store), c.address);
    EXPECT_EQ(system.text, c.address);
    EXPECT_EQ(system.zone, c.zone) << c.address;
    EXPECT_EQ(system.net, c.net) << c.address;
    EXPECT_EQ(system.node, c.node) << c.address;
  }
}

TEST(ZoneRepairTest, ZonesAbove4095TakeTheSystemZone) {
  ReportEnv env;
  env.node("2:250/10", 100);  // the system address, zone 2
  // 4095 is the highest zone left alone, and 4096 the first to be replaced. The check sees the
  // 16-bit value: 70000 reads as 4464 and is replaced, 65535 reads as -1 and is not. The net wraps
  // as well, 99999 - 131072 = -31073. Addresses without all three numbers stay as they are.
  const std::pair<std::string, std::string> cases[] = {
      {"9999:250/10", "2:250/10"},      {"9999:250/10.3", "2:250/10"},
      {"4096:1/2@fidonet", "2:1/2"},    {"4095:250/10", "4095:250/10"},
      {"65535:250/10", "65535:250/10"}, {"70000:1/1", "2:1/1"},
      {"9999:250", "9999:250"},         {"local/unk", "local/unk"},
      {"9999: 5/ 6", "2:5/6"},          {"9999:99999/10", "2:-31073/10"},
  };
  for (const auto& [before, after] : cases) env.node(before);
  fix_address_zones(env.store, choose_system_address(env.store).zone);
  // The system entry and the ten cases. Several now read 2:250/10, yet they are not merged.
  ASSERT_EQ(env.store.nodes.count(), 11);
  for (int i = 0; i < 10; ++i) {
    // The system entry sits at index 0, so case i is at i + 1.
    EXPECT_EQ(env.store.nodes[i + 1].address, cases[i].second)
        << cases[i].first;
  }
  // The repaired texts are the ones found from now on.
  EXPECT_EQ(env.store.nodes.find("2:1/2"), 3);
  // The old text must no longer lead to the entry.
  EXPECT_EQ(env.store.nodes.find("9999:250/10.3"), -1);
}

TEST(ZeroTrafficTest, ThresholdRule) {
  const struct {
    uint32_t threshold;
    uint32_t in, sent, dupes;
    bool zero;
  } cases[] = {
      {0, 0, 0, 0, true},
      {0, 1, 0, 0, false},
      {0, 0, 1, 0, false},
      {0, 0, 0, 1, false},
      {5, 3, 50, 50, true},
      {5, 0, 0, 6, false},
      {5, 0, 6, 0, false},
      {5, 0, 5, 5, true},
      {5, 5, 0, 0, true},
      {5, 6, 0, 0, false},
      {4294941760u, 4294941760u, 0, 0, true},  // -z40000
      {4294941760u, 4294941761u, 0, 0, false},
  };
  // The cases with threshold 5 show the uneven rule: 3 in hides 50 sent and 50 duplicates, but
  // with nothing in, 6 of either is traffic. The two large thresholds would be negative in a
  // signed comparison.
  for (const auto& c : cases) {
    AreaStats area;
    area.echo_in = c.in;
    area.echo_sent = c.sent;
    area.dupes = c.dupes;
    EXPECT_EQ(is_zero_traffic(area, c.threshold), c.zero)
        << c.threshold << " " << c.in << " " << c.sent << " " << c.dupes;
  }
}

TEST(ZeroTrafficTest, TotalsCoverTheAreasWithTraffic) {
  ReportEnv env;
  env.parse({"-z5"});
  env.area("A", 3, 100, 50);  // at or below the threshold: zero traffic
  env.area("B", 0, 0, 6);
  // With the 10 of area D the inbound sum passes 2^32 and leaves 9. The sent sum, 2 + 4294967295,
  // leaves 1 in the same way.
  env.area("C", 4294967295u, 2, 1);
  env.area("D", 10, 4294967295u, 0);
  env.area("E");
  compute_traffic_totals(env.reporting);
  // Areas A and E. The 100 sent and 50 duplicates of A must not show up in the sums below.
  EXPECT_EQ(env.reporting.zero_area_count, 2);
  EXPECT_EQ(env.reporting.traffic_in_total, 9u);  // wrapped
  EXPECT_EQ(env.reporting.traffic_sent_total, 1u);
  EXPECT_EQ(env.reporting.traffic_dupes_total, 7u);
}

TEST(RunReportsTest, TotalsAreOnlyComputedForTrafficOrZeroReports) {
  const struct {
    const char* reports;
    int16_t zero_areas;
  } cases[] = {{"-rr", 0}, {"-rz", 1}};
  // The idle area is there in both runs, so a count of 0 with -rr shows that the totals were not
  // computed at all.
  for (const auto& c : cases) {
    ReportEnv env;
    env.parse({c.reports});
    env.date("1994-01-01");
    env.area("IDLE");
    env.run();
    EXPECT_EQ(env.reporting.zero_area_count, c.zero_areas) << c.reports;
  }
}

TEST(RunReportsTest, ReportsRunInTheFixedOrderAndTheHeaderComesFirst) {
  ReportEnv env;
  // The letter z stands before r here, yet the runtime report has to come first.
  env.parse({"-rzr", "-tWeekly", "report"});
  env.date("1994-01-01");
  env.node("2:250/10", 100);
  env.node("9999:250/20");
  env.area("IDLE");
  env.reporting.areas_read = 1;
  env.run();
  const std::string report = env.report_file();
  // The runtime report's first empty line, then the header block.
  std::string header = "\n";
  header += lines({pad(16, "EchoMail Processing Log of Activity for 2:250/10"),
                   pad(34, "Weekly report"), ""});
  EXPECT_EQ(report.substr(0, header.size()), header);
  const size_t runtime = report.find("Runtime Statistics");
  const size_t zero = report.find("Zero Traffic Summary");
  ASSERT_NE(runtime, std::string::npos);
  // Needed before the comparison: a missing title gives npos, the largest value, which would pass
  // as coming later.
  ASSERT_NE(zero, std::string::npos);
  EXPECT_LT(runtime, zero);
  EXPECT_EQ(env.store.nodes[1].address, "2:250/20");
}

}  // namespace
}  // namespace rendo
