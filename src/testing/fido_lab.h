// A small FidoNet in a scratch directory, run by the real programs under a
// fake clock: three CrashMail systems, and binkd between them where asked,
// exchange two nights of mail, so that the tests get real CrashMail and
// binkd logs together with the truth of what was sent.
//
//   A, 1:234/6   the hub: its echoes and netmail reach B as ZIP bundles
//                (password SECRET), and as packets C, which forwards them
//   C, 1:234/7   B's second link: bare packets, new areas auto-added at B
//   B, 1:234/5   the system whose logs are read; downlink 1:234/12 is
//                configured only (its mail stays in B's outbound)
//
// The nights (TZ=UTC; each CrashMail run and binkd session at a time of
// its own, the clock standing still during it):
//   2026-03-13 (Fri)  01:58 C's packets, 02:00 B tosses and scans; 02:10
//     A's bundle with five bad packets, 02:15 B tosses (A's copies of what
//     C forwarded are the dupes); 11:58 C sends its first packet again,
//     12:00 B tosses (all dupes); 20:00 B scans what its sysop wrote.
//   2026-03-14 (Sat)  the same traffic, smaller, at 01:58 and 02:00; A's
//     bundle comes at 23:58, and the run of 23:59:59 tosses it after
//     midnight (the clock moves on as the bundle is unpacked) and scans.
//   2026-03-15 (Sun)  20:00 B tosses and scans with nothing to do.
//
// The truth is what the lab made certain: the packets' own contents and
// B's settings, with the copies of one message in separate toss runs, so
// that which copy is the dupe never rests on CrashMail's order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rendo::testing {

// What a message that reached B's tosser in a whole packet became.
enum class LabFate {
  kEcho,     // tossed into an echo area (one auto-added too)
  kDupe,     // a duplicate of one tossed before
  kBad,      // into BAD: unknown area, or a link the area does not have
  kNetmail,  // netmail for B
  kRouted,   // netmail for another system, routed on
};

struct LabMessage {
  std::string day;     // "YYYY-MM-DD" that its toss run ended on
  int run = 0;         // index in LabTruth::runs
  std::string area;    // the echo's tag; "" for netmail
  std::string link;    // the packet's origin, "1:234/7"
  std::string packet;  // the name of the packet it came in
  LabFate fate = LabFate::kEcho;
  // The links B sends it on to: an echo's links but its origin and those
  // its SEEN-BY names; 1 for routed netmail.
  int copies = 0;
};

// A message B's sysop wrote, exported by a scan.
struct LabWritten {
  std::string day;  // the scan's day
  int run = 0;
  std::string area;  // "" for netmail
  std::string to;    // netmail's address
};

// A packet B's tosser met: a bare one or one unpacked from a bundle.
struct LabPacket {
  std::string day, name;
  int run = 0;
  std::string bundle;  // "" for a bare packet
  std::string link;    // the header's origin ("" when the header is cut)
  uint64_t bytes = 0;
  bool password = false;  // the header has one
  int whole_messages = 0;
  // "" for a good packet, else "cut header", "cut message", "wrong
  // password", "not for us", "unknown link".
  std::string fault;
};

// A file one binkd session moved, as it arrived.
struct LabTransfer {
  std::string time;  // "YYYY-MM-DD HH:MM:SS"
  std::string from, to;
  std::string name;
  uint64_t bytes = 0;
  bool bundle = false;  // not a *.pkt
};

// One run of B's CrashMail.
struct LabRun {
  std::string start, end;  // "YYYY-MM-DD HH:MM:SS"
  bool toss = false, scan = false;
};

struct LabTruth {
  std::vector<LabRun> runs;
  std::vector<LabPacket> packets;
  std::vector<LabMessage> messages;
  std::vector<LabWritten> written;
  std::vector<LabTransfer> transfers;
  std::vector<std::string> auto_added;  // areas B added, in order

  // Messages of a fate, on a day, in an area, from a link ("" for any).
  int count(LabFate fate, const std::string& day = "",
            const std::string& area = "", const std::string& link = "") const;
  // Per area, messages of a fate on a day ("" for any).
  std::map<std::string, int> by_area(LabFate fate,
                                     const std::string& day = "") const;
  // Copies of the messages tossed on a day that B sent on ("" for all).
  int copies(const std::string& day = "") const;
  // The days that saw a run, in order.
  std::vector<std::string> days() const;
  // A day by day account of all the above, for a README or a failure.
  std::string summary() const;
};

struct LabLogs {
  std::string crashmail;     // B's CrashMail log
  std::string binkd;         // B's binkd log (the server's side)
  std::string binkd_hub;     // A's binkd log (it calls B)
  std::string binkd_link;    // C's binkd log (it calls B)
  std::string prefs;         // B's settings as they ended (auto-added areas)
  std::string areas;         // an areas file of them: crashexport AREASBBS
  std::string binkd_config;  // B's binkd settings ("" without binkd)
  std::string crashmail_a;   // A's and C's CrashMail logs, at level 4
  std::string crashmail_c;
};

struct LabOptions {
  int log_level = 4;  // B's CrashMail LOGLEVEL (1-6)
  // With binkd the files travel over binkp on a free loopback port; without
  // it the lab moves them into the receiver's inbound itself.
  bool binkd = true;
  int binkd_log_level = 4;  // for all three binkd logs
};

struct LabResult {
  LabLogs paths;  // where the logs are, under the lab's directory
  LabLogs logs;   // their contents
  LabTruth truth;
};

// What the lab cannot run without that this machine lacks ("crashmail",
// "binkd", "faketime", "zip", "unzip", or "POSIX"); empty when it has all.
std::vector<std::string> lab_missing(bool binkd);

// Runs the nights in `dir` (made if missing, and left behind: the caller's
// scratch directory removes it). Throws std::runtime_error when a program
// fails or the nights do not go as planned.
LabResult run_fido_lab(const std::string& dir, const LabOptions& options);

}  // namespace rendo::testing
