// The FidoNet lab held against the real programs' logs: for what its
// nights sent, CrashMail's log at levels 2, 3 and 4 holds the lines each
// level gives and no others, with the counts the truth says, and binkd's
// logs of both sides hold every file that went over binkp. Tests of log
// reading that run the lab stand on this.
#include "testing/fido_lab.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/test_env.h"

namespace rendo::testing {
namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string month_number(const std::string& name) {
  for (int m = 0; m < 12; ++m) {
    if (name == kMonths[m]) {
      char number[4];
      std::snprintf(number, sizeof number, "%02d", m + 1);
      return number;
    }
  }
  ADD_FAILURE() << "not a month: " << name;
  return "00";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos;
       at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  EXPECT_EQ(at, text.size()) << "the log's last line has no line end";
  return lines;
}

// "<c> DD-Mon-YY HH:MM:SS <text>", the time read back as
// "YYYY-MM-DD HH:MM:SS" (a two-digit year 00-69 is 20xx).
struct CrashMailLine {
  char category = 0;
  std::string time, text;
};

std::vector<CrashMailLine> crashmail_lines(const std::string& log) {
  static const std::regex shape(
      R"(([-%=!/D+^?]) (\d\d)-([A-Z][a-z][a-z])-(\d\d) (\d\d:\d\d:\d\d) (.*))");
  std::vector<CrashMailLine> lines;
  for (const std::string& line : lines_of(log)) {
    std::smatch m;
    if (!std::regex_match(line, m, shape)) {
      ADD_FAILURE() << "not a CrashMail line: " << line;
      continue;
    }
    const int yy = std::stoi(m[4]);
    lines.push_back({m.str(1)[0],
                     std::to_string(yy < 70 ? 2000 + yy : 1900 + yy) + "-" +
                         month_number(m[3]) + "-" + m.str(2) + " " + m.str(5),
                     m[6]});
  }
  return lines;
}

// Every kind of line this lab's CrashMail logs hold, with its category and
// the lowest LOGLEVEL that writes it.
struct Shape {
  int level;
  char category;
  const char* pattern;
};
const Shape kShapes[] = {
    {2, '-', R"(CrashMail II 1\.7 started successfully!)"},
    {2, '-', R"(CrashMail end)"},
    {2, '-', R"(Creating directory "\S+")"},
    {2, '-', R"(Updating configuration file "\S+")"},
    {3, '=', R"(Creating new dupe file \S+)"},
    {3, '^', R"(Tossing files in \S+\.\.\.)"},
    {2, '=', R"(Old bad file found in inbound: \S+\.bad)"},
    {1, '^',
     R"(Tossing \S+\.pkt \(\d+K\) from \d+:\d+/\d+\.\d+ \(\d\d-[A-Z][a-z][a-z]-\d\d \d\d:\d\d:\d\d\) / (pw, )?4d)"},
    {1, '!', R"(Packet header in \S+ is too short)"},
    {1, '!', R"(Got unexpected EOF when reading msg #\d+ \(offset \d+\))"},
    {1, '!', R"(Wrong password)"},
    {1, '!', R"(Addressed to \d+:\d+/\d+\.\d+, not to me)"},
    {1, '!', R"(\d+:\d+/\d+\.\d+ doesn't receive \S+)"},
    {3, '!', R"(Renaming \S+ to \.bad)"},
    {3, '!', R"(Unknown area \S+)"},
    {3, '=', R"(Unknown area \S+ -- auto-adding)"},
    {4, '!', R"(Duplicate message in \S+)"},
    {2, '=', R"(Unarchiving \S+ using ZIP)"},
    {3, '=', R"(Area \S+ -- \d+ messages( \(\d+ dupes\))?)"},
    {1, '=',
     R"(   Total ->     Read messages: +\d+     Written messages: +\d+)"},
    {1, '=',
     R"(Imported -> Imported messages: +\d+      Routed netmails: +\d+)"},
    {1, '=',
     R"(     Bad ->      Bad messages: +\d+   Duplicate messages: +\d+)"},
    {3, '^', R"(Scanning for orphan files)"},
    {3, '^', R"(Scanning for old packets)"},
    {3, '^', R"(Scanning for new files to pack)"},
    {2, '^', R"(Scanning all areas for messages to export)"},
    {4, 'D', R"(Scanning area \S+)"},
    {4, '=', R"(Exporting message #\d+ from "[^"]*" to "[^"]*" (in|at) \S+)"},
    {2, '=', R"((\d+ messages?|No messages) exported)"},
    {4, '=', R"(Sending \S+\.pkt unpacked to \d+:\d+/\d+\.\d+)"},
    {4, '=', R"(Sending unpacked netmail to \d+:\d+/\d+\.\d+ \(Normal\))"},
    {4, '=', R"(Packing \S+\.pkt for \d+:\d+/\d+\.\d+ with ZIP)"},
};

bool matches(const std::string& text, const char* pattern) {
  return std::regex_match(text, std::regex(pattern));
}

std::string base_name(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

std::string skip_reason(bool binkd) {
  const std::vector<std::string> missing = lab_missing(binkd);
  if (missing.empty()) return "";
  std::string names;
  for (const std::string& m : missing) names += " " + m;
  return "SKIPPED: the FidoNet lab needs" + names +
         " (Debian packages crashmail, binkd, faketime, zip, unzip)";
}

// The lab's nights at one CrashMail level; over binkd where binkd can be
// had, since CrashMail's log is the same either way.
class CrashMailLevelTest : public ::testing::TestWithParam<int> {};

TEST_P(CrashMailLevelTest, LogHoldsWhatItsLevelGivesForWhatWasSent) {
  if (std::string why = skip_reason(false); !why.empty()) GTEST_SKIP() << why;
  const int level = GetParam();
  ScratchDir scratch;
  LabOptions options;
  options.log_level = level;
  options.binkd = lab_missing(true).empty();
  const LabResult lab = run_fido_lab(scratch.path() + "/lab", options);
  const LabTruth& truth = lab.truth;
  SCOPED_TRACE(truth.summary());
  const std::vector<CrashMailLine> lines = crashmail_lines(lab.logs.crashmail);

  // Every line is of a known shape that this level writes, and every shape
  // this level writes is there.
  std::set<int> seen;
  for (const CrashMailLine& line : lines) {
    int found = -1;
    for (int i = 0; i < static_cast<int>(std::size(kShapes)); ++i) {
      if (kShapes[i].category == line.category &&
          matches(line.text, kShapes[i].pattern)) {
        found = i;
      }
    }
    if (found < 0) {
      ADD_FAILURE() << "a line of no known shape: " << line.text;
      continue;
    }
    EXPECT_LE(kShapes[found].level, level) << line.text;
    seen.insert(found);
  }
  for (int i = 0; i < static_cast<int>(std::size(kShapes)); ++i) {
    if (kShapes[i].level <= level) {
      EXPECT_EQ(seen.count(i), 1u) << "no line of " << kShapes[i].pattern;
    }
  }

  // The runs, from their start line to their end line, at the lab's times.
  std::vector<std::vector<CrashMailLine>> runs;
  for (const CrashMailLine& line : lines) {
    if (line.text == "CrashMail II 1.7 started successfully!")
      runs.emplace_back();
    if (runs.empty()) continue;  // the dupe file's creation comes first
    runs.back().push_back(line);
  }
  ASSERT_EQ(runs.size(), truth.runs.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    SCOPED_TRACE("run of " + truth.runs[r].start);
    const std::vector<CrashMailLine>& run = runs[r];
    EXPECT_EQ(run.front().time, truth.runs[r].start);
    EXPECT_EQ(run.back().text, "CrashMail end");
    EXPECT_EQ(run.back().time, truth.runs[r].end);

    std::map<std::string, int> texts;  // how often each text is there
    for (const CrashMailLine& line : run) ++texts[line.text];
    auto count_of = [&](const char* pattern) {
      int n = 0;
      for (const CrashMailLine& line : run) n += matches(line.text, pattern);
      return n;
    };
    int messages = 0, imported = 0, routed = 0, bad = 0, dupes = 0, copies = 0;
    std::map<std::string, std::pair<int, int>> areas;  // tag: new, dupes
    std::map<std::pair<std::string, std::string>, int> dupes_by_link;
    std::multiset<std::string> doesnt_receive;
    std::set<std::string> unknown_areas;
    for (const LabMessage& m : truth.messages) {
      if (m.run != static_cast<int>(r)) continue;
      ++messages;
      copies += m.copies;
      switch (m.fate) {
        case LabFate::kEcho:
          ++imported;
          ++areas[m.area].first;
          break;
        case LabFate::kDupe:
          ++dupes;
          ++areas[m.area].second;
          ++areas["BAD"].first;  // DUPEMODE BAD keeps them there
          ++dupes_by_link[{m.area, m.link}];
          break;
        case LabFate::kBad:
          ++bad;
          ++areas["BAD"].first;
          if (m.link == "1:234/6" || m.link == "1:234/7") {
            unknown_areas.insert(m.area);
          } else {
            doesnt_receive.insert(m.link + ".0 doesn't receive " + m.area);
          }
          break;
        case LabFate::kNetmail:
          ++imported;
          ++areas["NETMAIL"].first;
          break;
        case LabFate::kRouted:
          ++routed;
          break;
      }
    }

    // The toss's totals, at every level.
    const int tosses = truth.runs[r].toss ? 1 : 0;
    char total[128];
    std::snprintf(
        total, sizeof total,
        "   Total ->     Read messages: %6d     Written messages: %6d",
        messages, copies);
    EXPECT_EQ(texts[total], tosses) << total;
    std::snprintf(
        total, sizeof total,
        "Imported -> Imported messages: %6d      Routed netmails: %6d",
        imported, routed);
    EXPECT_EQ(texts[total], tosses) << total;
    std::snprintf(
        total, sizeof total,
        "     Bad ->      Bad messages: %6d   Duplicate messages: %6d", bad,
        dupes);
    EXPECT_EQ(texts[total], tosses) << total;

    // The packets: one Tossing line each that was read past its header
    // and was for B, its size in KiB rounded; the faults' own lines.
    std::multiset<std::string> tossing, expected_tossing;
    for (const CrashMailLine& line : run) {
      std::smatch m;
      static const std::regex tossing_line(
          R"(Tossing (\S+) \((\d+)K\) from (\S+)\.0 \(.*\) / (pw, )?4d)");
      if (std::regex_match(line.text, m, tossing_line)) {
        tossing.insert(m.str(1) + " " + m.str(2) + "K " + m.str(3) +
                       (m[4].matched ? " pw" : ""));
      }
    }
    std::set<std::string> bundles;
    int refused = 0;
    for (const LabPacket& p : truth.packets) {
      if (p.run != static_cast<int>(r)) continue;
      if (!p.bundle.empty()) bundles.insert(p.bundle);
      SCOPED_TRACE(p.name + " " + p.fault);
      if (p.fault == "cut header") {
        EXPECT_EQ(
            count_of(
                ("Packet header in \\S+/" + p.name + " is too short").c_str()),
            1);
      } else if (p.fault == "not for us") {
        EXPECT_EQ(count_of(R"(Addressed to 1:234/42\.0, not to me)"), 1);
      } else {
        expected_tossing.insert(p.name + " " +
                                std::to_string((p.bytes + 512) / 1024) + "K " +
                                p.link + (p.password ? " pw" : ""));
      }
      if (p.fault == "wrong password") {
        EXPECT_EQ(texts["Wrong password"], 1);
      }
      if (p.fault == "cut message") {
        EXPECT_EQ(
            count_of(R"(Got unexpected EOF when reading msg #1 \(offset 58\))"),
            1);
      }
      refused += p.fault != "" && p.fault != "unknown link";
    }
    EXPECT_EQ(tossing, expected_tossing);
    std::multiset<std::string> refusals;
    for (const CrashMailLine& line : run) {
      if (line.text.find(" doesn't receive ") != std::string::npos) {
        refusals.insert(line.text);
      }
    }
    EXPECT_EQ(refusals, doesnt_receive);

    // Level 2: the bundles unpacked, the scan and what it exported.
    std::set<std::string> unarchived;
    for (const CrashMailLine& line : run) {
      std::smatch m;
      static const std::regex unarchiving(R"(Unarchiving (\S+) using ZIP)");
      if (std::regex_match(line.text, m, unarchiving)) {
        unarchived.insert(base_name(m[1]));
      }
    }
    std::multiset<std::string> written, exporting;
    for (const LabWritten& w : truth.written) {
      if (w.run == static_cast<int>(r)) {
        written.insert(w.area.empty() ? "at " + w.to : "in " + w.area);
      }
    }
    const int scans = truth.runs[r].scan ? 1 : 0;
    const std::string exported =
        written.empty() ? "No messages exported"
                        : std::to_string(written.size()) +
                              (written.size() == 1 ? " message exported"
                                                   : " messages exported");
    if (level >= 2) {
      EXPECT_EQ(unarchived, bundles);
      EXPECT_EQ(texts["Scanning all areas for messages to export"], scans);
      EXPECT_EQ(texts[exported], scans) << exported;
    }

    // Level 3: an Area line for each area with new mail or dupes; the bad
    // packets put aside; areas unknown to B.
    std::map<std::string, std::pair<int, int>> area_lines;
    for (const CrashMailLine& line : run) {
      std::smatch m;
      static const std::regex area(
          R"(Area (\S+) -- (\d+) messages( \((\d+) dupes\))?)");
      if (std::regex_match(line.text, m, area)) {
        area_lines[m[1]] = {std::stoi(m[2]),
                            m[3].matched ? std::stoi(m[4]) : 0};
      }
    }
    std::set<std::string> unknown_lines, auto_added;
    for (const CrashMailLine& line : run) {
      std::smatch m;
      static const std::regex unknown(
          R"(Unknown area (\S+)( -- auto-adding)?)");
      if (std::regex_match(line.text, m, unknown)) {
        (m[2].matched ? auto_added : unknown_lines).insert(m[1]);
      }
    }
    if (level >= 3) {
      EXPECT_EQ(area_lines, areas);
      EXPECT_EQ(texts["Tossing files in " + std::string(scratch.path()) +
                      "/lab/B/inbound..."],
                tosses);
      EXPECT_EQ(count_of(R"(Renaming \S+ to \.bad)"), refused);
      EXPECT_EQ(unknown_lines, unknown_areas);
      // Added by the first run that met the area.
      std::set<std::string> added;
      for (const std::string& tag : truth.auto_added) {
        const auto first =
            std::find_if(truth.messages.begin(), truth.messages.end(),
                         [&](const LabMessage& m) { return m.area == tag; });
        if (first != truth.messages.end() &&
            first->run == static_cast<int>(r)) {
          added.insert(tag);
        }
      }
      EXPECT_EQ(auto_added, added);
    } else {
      EXPECT_TRUE(area_lines.empty());
    }

    // Level 4: each dupe after the Tossing line of its packet, so that it
    // tells its link; each message exported.
    std::map<std::pair<std::string, std::string>, int> dupe_lines;
    std::string origin;
    for (const CrashMailLine& line : run) {
      std::smatch m;
      static const std::regex from(R"(Tossing \S+ \(\d+K\) from (\S+)\.0 .*)");
      static const std::regex dupe(R"(Duplicate message in (\S+))");
      static const std::regex exporting_line(
          R"(Exporting message #\d+ from "Lab Writer" to "[^"]*" ((in|at) \S+))");
      if (std::regex_match(line.text, m, from)) origin = m[1];
      if (std::regex_match(line.text, m, dupe)) ++dupe_lines[{m[1], origin}];
      if (std::regex_match(line.text, m, exporting_line))
        exporting.insert(m[1]);
    }
    if (level >= 4) {
      EXPECT_EQ(dupe_lines, dupes_by_link);
      EXPECT_EQ(exporting, written);
    } else {
      EXPECT_TRUE(dupe_lines.empty());
      EXPECT_TRUE(exporting.empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, CrashMailLevelTest, ::testing::Values(2, 3, 4),
                         [](const auto& info) {
                           return "Level" + std::to_string(info.param);
                         });

// The figures of the nights as they were written to go, reasoned from the
// messages each system wrote: the lab's truth must be these.
TEST(FidoLabTest, TruthIsWhatTheNightsSent) {
  if (std::string why = skip_reason(false); !why.empty()) GTEST_SKIP() << why;
  ScratchDir scratch;
  LabOptions options;
  options.binkd = false;
  const LabTruth truth = run_fido_lab(scratch.path() + "/lab", options).truth;
  SCOPED_TRACE(truth.summary());
  const std::string fri = "2026-03-13", sat = "2026-03-14", sun = "2026-03-15";
  using Areas = std::map<std::string, int>;
  // Friday: C's 01:58 packets (A's six NET234 and three SYSOP forwarded,
  // C's own two NET234, four COOKING, two TREK), A's bundle at 02:10 (four
  // C_ECHO; its NET234 and SYSOP are the dupes), C's first packet again at
  // noon (all dupes again).
  EXPECT_EQ(truth.by_area(LabFate::kEcho, fri), (Areas{{"NET234", 8},
                                                       {"SYSOP", 3},
                                                       {"COOKING", 4},
                                                       {"TREK", 2},
                                                       {"C_ECHO", 4}}));
  EXPECT_EQ(truth.count(LabFate::kDupe, fri, "NET234", "1:234/6"), 6);
  EXPECT_EQ(truth.count(LabFate::kDupe, fri, "SYSOP", "1:234/6"), 3);
  EXPECT_EQ(truth.count(LabFate::kDupe, fri, "NET234", "1:234/7"), 6);
  EXPECT_EQ(truth.count(LabFate::kDupe, fri, "SYSOP", "1:234/7"), 3);
  EXPECT_EQ(truth.count(LabFate::kDupe, fri), 18);
  // Two HUMOR (unknown to B) and the unknown link's three NET234.
  EXPECT_EQ(truth.by_area(LabFate::kBad, fri),
            (Areas{{"HUMOR", 2}, {"NET234", 3}}));
  EXPECT_EQ(truth.count(LabFate::kNetmail, fri), 2);
  EXPECT_EQ(truth.count(LabFate::kRouted, fri), 1);
  // Saturday's 02:00 toss: A's three NET234 and two SYSOP through C, C's
  // two COOKING and one TREK; A's bundle waits for Sunday.
  EXPECT_EQ(truth.by_area(LabFate::kEcho, sat),
            (Areas{{"NET234", 3}, {"SYSOP", 2}, {"COOKING", 2}, {"TREK", 1}}));
  EXPECT_EQ(truth.count(LabFate::kDupe, sat), 0);
  EXPECT_EQ(truth.by_area(LabFate::kEcho, sun), (Areas{{"C_ECHO", 3}}));
  EXPECT_EQ(truth.count(LabFate::kDupe, sun, "NET234", "1:234/6"), 3);
  EXPECT_EQ(truth.count(LabFate::kDupe, sun, "SYSOP", "1:234/6"), 2);
  EXPECT_EQ(truth.count(LabFate::kNetmail, sun), 1);
  EXPECT_EQ(truth.auto_added, std::vector<std::string>{"TREK"});

  std::vector<std::string> faults;
  for (const LabPacket& p : truth.packets) {
    if (!p.fault.empty()) faults.push_back(p.fault);
  }
  EXPECT_EQ(faults, (std::vector<std::string>{"cut header", "cut message",
                                              "wrong password", "not for us",
                                              "unknown link"}));
  // B's sysop: two SYSOP and a netmail to the hub on Friday evening, a
  // STATS message written before midnight and scanned after it.
  ASSERT_EQ(truth.written.size(), 4u);
  EXPECT_EQ(truth.written[2].to, "1:234/6");
  EXPECT_EQ(truth.written[3].area, "STATS");
  EXPECT_EQ(truth.written[3].day, sun);

  ASSERT_EQ(truth.runs.size(), 7u);
  EXPECT_EQ(truth.runs[5].start, "2026-03-14 23:59:59");
  EXPECT_EQ(truth.runs[5].end, "2026-03-15 00:00:01");
  EXPECT_EQ(truth.days(), (std::vector<std::string>{fri, sat, sun}));
}

struct BinkdLine {
  char mark = 0;
  std::string time;  // "DD Mon HH:MM:SS"
  std::string text;
};

// "<mark> DD Mon HH:MM:SS [pid] <text>", after the empty line each start
// of binkd writes.
std::vector<BinkdLine> binkd_lines(const std::string& log) {
  static const std::regex shape(
      R"(([ +\-!?]) (\d\d [A-Z][a-z][a-z] \d\d:\d\d:\d\d) \[\d+\] (.*))");
  std::vector<BinkdLine> lines;
  const std::vector<std::string> text = lines_of(log);
  EXPECT_TRUE(!text.empty() && text[0].empty()) << "no empty first line";
  for (const std::string& line : text) {
    std::smatch m;
    if (line.empty()) continue;
    if (!std::regex_match(line, m, shape)) {
      ADD_FAILURE() << "not a binkd line: " << line;
      continue;
    }
    lines.push_back({m.str(1)[0], m[2], m[3]});
  }
  return lines;
}

std::string binkd_time(const std::string& time) {
  // "YYYY-MM-DD HH:MM:SS" as binkd writes it, without the year.
  return time.substr(8, 2) + " " + kMonths[std::stoi(time.substr(5, 2)) - 1] +
         " " + time.substr(11);
}

TEST(FidoLabTest, BinkdLogsHoldEveryFileOnBothSides) {
  if (std::string why = skip_reason(true); !why.empty()) GTEST_SKIP() << why;
  ScratchDir scratch;
  const LabResult lab = run_fido_lab(scratch.path() + "/lab", LabOptions{});
  const LabTruth& truth = lab.truth;
  SCOPED_TRACE(truth.summary());
  const std::vector<BinkdLine> server = binkd_lines(lab.logs.binkd);
  std::map<std::string, std::vector<BinkdLine>> callers = {
      {"1:234/6", binkd_lines(lab.logs.binkd_hub)},
      {"1:234/7", binkd_lines(lab.logs.binkd_link)}};

  // What binkd says it received and sent, each side: name (received) or
  // bytes, the link, the session's time.
  std::multiset<std::string> b_received, b_sent, expected_received,
      expected_sent;
  std::map<std::string, std::multiset<std::string>> caller_received,
      expected_caller_received;
  static const std::regex rcvd(
      R"(rcvd: (\S+) \((\d+), (\d+)\.00 CPS, (\S+)@fidonet\))");
  static const std::regex sent(
      R"(sent: (\S+) \((\d+), (\d+)\.00 CPS, (\S+)@fidonet\))");
  for (const BinkdLine& line : server) {
    std::smatch m;
    if (std::regex_match(line.text, m, rcvd)) {
      EXPECT_EQ(line.mark, '+');
      EXPECT_EQ(m[2], m[3]) << "the clock stands still: bytes per second";
      b_received.insert(line.time + " " + m.str(1) + " " + m.str(2) + " " +
                        m.str(4));
    }
    if (std::regex_match(line.text, m, sent)) {
      b_sent.insert(line.time + " " + m.str(2) + " " + m.str(4));
    }
  }
  for (const auto& [link, lines] : callers) {
    for (const BinkdLine& line : lines) {
      std::smatch m;
      if (std::regex_match(line.text, m, rcvd)) {
        EXPECT_EQ(m[4], "1:234/5");
        caller_received[link].insert(line.time + " " + m.str(1) + " " +
                                     m.str(2));
      }
    }
  }
  std::map<std::string,
           std::pair<std::pair<int, uint64_t>, std::pair<int, uint64_t>>>
      sessions;  // time and link: (sent files, bytes), (received, bytes)
  for (const LabTransfer& t : truth.transfers) {
    const std::string when = binkd_time(t.time);
    if (t.to == "1:234/5") {
      expected_received.insert(when + " " + t.name + " " +
                               std::to_string(t.bytes) + " " + t.from);
      auto& s = sessions[when + " " + t.from].second;
      ++s.first;
      s.second += t.bytes;
    } else {
      expected_sent.insert(when + " " + std::to_string(t.bytes) + " " + t.to);
      expected_caller_received[t.to].insert(when + " " + t.name + " " +
                                            std::to_string(t.bytes));
      auto& s = sessions[when + " " + t.to].first;
      ++s.first;
      s.second += t.bytes;
    }
  }
  EXPECT_EQ(b_received, expected_received);
  EXPECT_EQ(b_sent, expected_sent);
  EXPECT_EQ(caller_received, expected_caller_received);

  // One "done" line a session on each side, with its files and bytes.
  std::multiset<std::string> done, expected_done, caller_done,
      expected_caller_done;
  for (const auto& [key, s] : sessions) {
    const std::string when = key.substr(0, 15), link = key.substr(16);
    const auto& [out, in] = s;
    expected_done.insert(when + " done (from " + link +
                         "@fidonet, OK, S/R: " + std::to_string(out.first) +
                         "/" + std::to_string(in.first) + " (" +
                         std::to_string(out.second) + "/" +
                         std::to_string(in.second) + " bytes))");
    expected_caller_done.insert(
        when +
        " done (to 1:234/5@fidonet, OK, S/R: " + std::to_string(in.first) +
        "/" + std::to_string(out.first) + " (" + std::to_string(in.second) +
        "/" + std::to_string(out.second) + " bytes))");
  }
  for (const BinkdLine& line : server) {
    if (line.text.rfind("done (", 0) == 0)
      done.insert(line.time + " " + line.text);
  }
  for (const auto& [link, lines] : callers) {
    for (const BinkdLine& line : lines) {
      if (line.text.rfind("done (", 0) == 0) {
        caller_done.insert(line.time + " " + line.text);
      }
    }
  }
  EXPECT_EQ(done, expected_done);
  EXPECT_EQ(caller_done, expected_caller_done);

  // The bundles binkd received are the ones CrashMail unpacked, by name.
  std::multiset<std::string> bundles_in, unarchived;
  for (const LabTransfer& t : truth.transfers) {
    if (t.to == "1:234/5" && t.bundle) bundles_in.insert(t.name);
  }
  for (const CrashMailLine& line : crashmail_lines(lab.logs.crashmail)) {
    std::smatch m;
    static const std::regex unarchiving(R"(Unarchiving (\S+) using ZIP)");
    if (std::regex_match(line.text, m, unarchiving)) {
      unarchived.insert(base_name(m[1]));
    }
  }
  EXPECT_EQ(bundles_in, unarchived);
  EXPECT_EQ(bundles_in.size(), 2u);

  // binkd writes no year: the log's time (that of its last line) gives it.
  const auto written = std::chrono::file_clock::to_sys(
      std::filesystem::last_write_time(lab.paths.binkd));
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(
                written.time_since_epoch())
                .count(),
            1773532680);  // 2026-03-14 23:58:00, A's second session
}

// Writes examples/crashmail/ (run by its make-example.sh, not by the
// suite): the lab's logs, settings and areas file at level 4, the lab's
// directories named as on a real system.
TEST(FidoLabExample, DISABLED_Write) {
  const char* out = std::getenv("RENDO_LAB_EXAMPLE_DIR");
  ASSERT_NE(out, nullptr) << "RENDO_LAB_EXAMPLE_DIR names the folder";
  if (std::string why = skip_reason(true); !why.empty()) GTEST_SKIP() << why;
  ScratchDir scratch;
  const std::string dir = scratch.path() + "/lab";
  const LabResult lab = run_fido_lab(dir, LabOptions{});
  auto renamed = [&](std::string text) {
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{dir + "/B/", "/var/spool/fido/"},
          {dir + "/A/", "/srv/hub/fido/"},
          {dir + "/C/", "/srv/link/fido/"}}) {
      for (size_t at = text.find(from); at != std::string::npos;
           at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
      }
    }
    return text;
  };
  for (const auto& [name, text] :
       {std::pair{"crashmail.log", &lab.logs.crashmail},
        {"binkd.log", &lab.logs.binkd},
        {"binkd-hub.log", &lab.logs.binkd_hub},
        {"binkd-link.log", &lab.logs.binkd_link},
        {"crashmail.prefs", &lab.logs.prefs},
        {"binkd.cfg", &lab.logs.binkd_config},
        {"areas.bbs", &lab.logs.areas}}) {
    write_file(std::string(out) + "/" + name, renamed(*text));
  }
  std::printf("%s", lab.truth.summary().c_str());
}

}  // namespace
}  // namespace rendo::testing
