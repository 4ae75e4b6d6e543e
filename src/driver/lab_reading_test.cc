// The real programs' logs read as a sysop's run reads them: the lab's
// CrashMail systems and binkd (src/testing/fido_lab.h) send two nights of
// mail, and what the program counts from B's CrashMail log at LOGLEVEL 2,
// 3 and 4, with and without binkd's log, is held against what the lab
// sent: messages per area and per day, duplicates per area and per link,
// the copies sent on, netmail, packets, bundles and their bytes per link,
// sessions, runs and their times; and what a level's log does not tell is
// unknown, not 0.
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "logread/log_reader.h"
#include "store/store.h"
#include "testing/fido_lab.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::LabFate;
using testing::LabOptions;
using testing::LabResult;
using testing::LabTruth;
using testing::run_fido_lab;
using testing::ScopedEnv;
using testing::ScratchDir;

std::string skip_reason(bool binkd) {
  const std::vector<std::string> missing = testing::lab_missing(binkd);
  if (missing.empty()) return "";
  std::string names;
  for (const std::string& m : missing) names += " " + m;
  return "SKIPPED: the FidoNet lab needs" + names +
         " (Debian packages crashmail, binkd, faketime, zip, unzip)";
}

// The logs read into a store as a run reads them, with the lab's clock's
// zone (binkd's year comes from its log's time).
Store read_logs(const std::vector<std::string>& paths, std::string* console) {
  ScopedEnv tz("TZ", "UTC");
  Store store;
  Console out;
  LogParser parser;
  for (const std::string& path : paths) {
    read_log_file(path, std::filesystem::file_size(path), &parser, store, out);
  }
  normalise_dates(store);
  *console = out.captured();
  return store;
}

const DateStats* day_of(const Store& store, const std::string& date) {
  const int i = store.dates.find(date);
  return i < 0 ? nullptr : &store.dates[i];
}

int slot_of(const Store& store, const std::string& date) {
  return store.dates.find(date);
}

struct LabCase {
  int level;
  bool binkd;
};

// Printed by its fields: the bytes between them hold nothing.
void PrintTo(const LabCase& c, std::ostream* os) {
  *os << "level " << c.level << (c.binkd ? " with binkd" : " alone");
}

class LabReadingTest : public ::testing::TestWithParam<LabCase> {};

TEST_P(LabReadingTest, FiguresAreWhatTheNightsSent) {
  const LabCase c = GetParam();
  if (std::string why = skip_reason(c.binkd); !why.empty()) GTEST_SKIP() << why;
  ScratchDir scratch;
  LabOptions options;
  options.log_level = c.level;
  options.binkd = c.binkd;
  const LabResult lab = run_fido_lab(scratch.path() + "/lab", options);
  const LabTruth& truth = lab.truth;
  SCOPED_TRACE(truth.summary());
  std::vector<std::string> paths = {lab.paths.crashmail};
  if (c.binkd) paths.push_back(lab.paths.binkd);
  std::string console;
  const Store store = read_logs(paths, &console);
  SCOPED_TRACE(console);

  // The days: those the runs and binkd's sessions saw.
  std::set<std::string> days;
  for (const auto& run : truth.runs) {
    days.insert(run.start.substr(0, 10));
    days.insert(run.end.substr(0, 10));
  }
  for (const auto& t : truth.transfers) days.insert(t.time.substr(0, 10));
  std::set<std::string> store_days;
  for (int i = 0; i < store.dates.count(); ++i) {
    store_days.insert(store.dates[i].date);
  }
  EXPECT_EQ(store_days, days);

  for (const std::string& day : days) {
    SCOPED_TRACE(day);
    const DateStats* d = day_of(store, day);
    ASSERT_NE(d, nullptr);
    const Told& told = told_of(*d);
    // Runs count on the day they ended, timed from start to end.
    uint32_t runs = 0, seconds = 0, toss = 0, scan = 0, both = 0;
    for (const auto& run : truth.runs) {
      if (run.end.substr(0, 10) != day) continue;
      ++runs;
      const auto moment = [](const std::string& t) {
        return std::stoi(t.substr(8, 2)) * 86400 +
               std::stoi(t.substr(11, 2)) * 3600 +
               std::stoi(t.substr(14, 2)) * 60 + std::stoi(t.substr(17, 2));
      };
      const uint32_t s =
          static_cast<uint32_t>(moment(run.end) - moment(run.start));
      seconds += s;
      (run.toss && run.scan ? both : run.toss ? toss : scan) += s;
    }
    EXPECT_EQ(d->runs, runs);
    EXPECT_EQ(d->run_time, seconds);
    EXPECT_EQ(d->toss_time, toss);
    EXPECT_EQ(d->scan_time, scan);
    EXPECT_EQ(d->toss_scan_time, both);
    EXPECT_TRUE(told.day & kDayBit<&DayCounters::runs>);
    // The totals of every toss: copies sent on, duplicates.
    EXPECT_EQ(d->echo_sent, static_cast<uint32_t>(truth.copies(day)));
    EXPECT_EQ(d->dupes,
              static_cast<uint32_t>(truth.count(LabFate::kDupe, day)));
    // Packets: each that came in, bare or from a bundle, whole or not.
    uint32_t packets = 0;
    for (const auto& p : truth.packets) packets += p.day == day;
    EXPECT_EQ(d->packets, packets);
    EXPECT_FALSE(told.day & kDayBit<&DayCounters::packet_bytes>);
    EXPECT_FALSE(told.day & kDayBit<&DayCounters::bundle_bytes>);
    // From level 3 each toss's areas: its messages per area and day, and
    // the netmail for this system.
    const bool areas = c.level >= 3;
    EXPECT_EQ((told.day & kDayBit<&DayCounters::echo_in>) != 0, areas);
    EXPECT_EQ((told.area & kAreaBit<&AreaCounters::echo_in>) != 0, areas);
    if (areas) {
      EXPECT_EQ(d->echo_in,
                static_cast<uint32_t>(truth.count(LabFate::kEcho, day)));
      EXPECT_EQ(d->net_in,
                static_cast<uint32_t>(truth.count(LabFate::kNetmail, day)));
      const int slot = slot_of(store, day);
      for (int i = 0; i < store.areas.count(); ++i) {
        const AreaStats& area = store.areas[i];
        const auto by_area = truth.by_area(LabFate::kEcho, day);
        const auto it = by_area.find(area.name);
        EXPECT_EQ(area.daily_in[slot],
                  static_cast<uint32_t>(it == by_area.end() ? 0 : it->second))
            << area.name;
      }
    }
    // From level 4 the netmail each scan exported.
    EXPECT_EQ((told.day & kDayBit<&DayCounters::net_out>) != 0, c.level >= 4);
    if (c.level >= 4) {
      uint32_t out = 0;
      for (const auto& w : truth.written) out += w.day == day && w.area.empty();
      EXPECT_EQ(d->net_out, out);
    }
    // binkd's: the bundles and bare packets received, with their bytes,
    // and the sessions of the day.
    uint32_t bundles = 0, bundle_bytes = 0, bare = 0, bare_bytes = 0;
    std::set<std::string> sessions;
    for (const auto& t : truth.transfers) {
      if (t.time.substr(0, 10) != day) continue;
      const std::string peer = t.to == "1:234/5" ? t.from : t.to;
      sessions.insert(t.time + " " + peer);
      if (t.to != "1:234/5") continue;
      (t.bundle ? bundles : bare) += 1;
      (t.bundle ? bundle_bytes : bare_bytes) += static_cast<uint32_t>(t.bytes);
    }
    EXPECT_EQ((told.kinds & kBinkdLogs) != 0, c.binkd && !sessions.empty());
    if (c.binkd) {
      EXPECT_EQ(d->mail_bundles, bundles);
      EXPECT_EQ(d->mail_bundle_bytes, bundle_bytes);
      EXPECT_EQ(d->mail_packets, bare);
      EXPECT_EQ(d->mail_packet_bytes, bare_bytes);
      EXPECT_EQ(d->sessions, static_cast<uint32_t>(sessions.size()));
    }
  }

  // The bundles CrashMail unpacked, each once, from level 2.
  std::set<std::string> unpacked;
  for (const auto& p : truth.packets) {
    if (!p.bundle.empty()) unpacked.insert(p.bundle);
  }
  uint32_t bundles = 0;
  for (int i = 0; i < store.dates.count(); ++i)
    bundles += store.dates[i].bundles;
  EXPECT_EQ(bundles, static_cast<uint32_t>(unpacked.size()));

  // Per area: its messages and duplicates (level 3 on); per link its
  // duplicates in each area (level 4), and binkd's bundles and packets.
  std::map<std::string, uint32_t> echo, dupes;
  for (const auto& m : truth.messages) {
    if (m.fate == LabFate::kEcho) ++echo[m.area];
    if (m.fate == LabFate::kDupe) ++dupes[m.area];
  }
  if (c.level >= 3) {
    std::map<std::string, uint32_t> got_echo, got_dupes;
    for (int i = 0; i < store.areas.count(); ++i) {
      const AreaStats& a = store.areas[i];
      if (a.echo_in != 0) got_echo[a.name] = a.echo_in;
      if (a.dupes != 0) got_dupes[a.name] = a.dupes;
    }
    EXPECT_EQ(got_echo, echo);
    EXPECT_EQ(got_dupes, dupes);
  }
  std::map<std::string, uint32_t> link_dupes, got_link_dupes;
  for (const auto& m : truth.messages) {
    if (m.fate == LabFate::kDupe) ++link_dupes[m.link + " " + m.area];
  }
  std::map<std::string, std::vector<uint32_t>> mail, got_mail;
  for (const auto& t : truth.transfers) {
    if (t.to != "1:234/5") continue;
    std::vector<uint32_t>& m = mail[t.from];
    m.resize(4);
    m[t.bundle ? 0 : 2] += 1;
    m[t.bundle ? 1 : 3] += static_cast<uint32_t>(t.bytes);
  }
  for (int i = 0; i < store.nodes.count(); ++i) {
    const NodeStats& n = store.nodes[i];
    for (const DupeEntry& e : n.dupe_list.entries()) {
      got_link_dupes[n.address + " " +
                     std::string(store.dupe_tags.text(e.tag))] += e.dupes;
    }
    if (n.mail_bundles + n.mail_packets != 0) {
      got_mail[n.address] = {n.mail_bundles, n.mail_bundle_bytes,
                             n.mail_packets, n.mail_packet_bytes};
    }
  }
  if (c.level >= 4) {
    EXPECT_EQ(got_link_dupes, link_dupes);
  } else {
    EXPECT_TRUE(got_link_dupes.empty());
  }
  if (c.binkd) {
    EXPECT_EQ(got_mail, mail);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, LabReadingTest,
                         ::testing::Values(LabCase{2, true}, LabCase{3, true},
                                           LabCase{4, true}, LabCase{4, false}),
                         [](const auto& info) {
                           return "Level" + std::to_string(info.param.level) +
                                  (info.param.binkd ? "WithBinkd" : "Alone");
                         });

}  // namespace
}  // namespace rendo
