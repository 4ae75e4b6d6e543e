// What each decoded log line adds, and to which records: the one counting
// of the reader, over a target that holds the records and the state that
// runs from line to line (the day, the origin of the last packet, the kind
// of run the last totals line told). Two targets take it: the store, line
// by line (parse_log_line), and a chunk's tally, ahead of the store on
// other threads (log_tally.h), whose merge then leaves the store as line by
// line would. A decoder of another log format produces the same events and
// its lines count here too; what no Vorn line tells becomes a kind of its
// own in this one switch.
//
// A target T provides, with handles T::Area and T::Node for its records:
//
//   bool has_day();     false while no day is known: the lines that count
//                       into the day are then passed over
//   DateStats& day();   the current day
//   Area area(std::string_view tag);   the upper-cased tag's area, found
//                                      or added
//   AreaCounters& area_counts(Area);
//   void add_day_in(Area, uint32_t n);  inbound of the area on the day
//   Node echo_origin();  whom echomail counts for: the packet's origin, or
//                        "local/unk"
//   bool net_origin(Node*);  whom netmail counts for: the origin, if known
//   Node local();        "local/unk"
//   Node node(std::string_view address);  found or added
//   NodeCounters& node_counts(Node);
//   void set_origin(Node);  void clear_origin();
//   void add_dupes(Area, Node, uint32_t count);  to the node's list
//   void set_run_kind(uint32_t kind);
//   DateStats& start_day(std::string_view date);  a Begin or End line's
//                        day, found or added, becomes the current day
//   void add_kind_time(DateStats&, uint32_t seconds);  by the run kind
//   void unusual_time(uint32_t seconds);  reported, not counted
//
// and for the lines of today's tossers and mailers, which carry their own
// date and time:
//
//   DateStats& line_day(const DecodedLine&);  the dated line's day,
//                        found or added, becomes the current day (the
//                        packet's origin stays)
//   void or_run_kind(uint32_t kind);  the run also tossed (1), scanned (2)
//   void start_run(int64_t moment);   a run began then
//   void end_run(DateStats& day, int64_t moment, bool timed);  the run
//                        ended: its seconds from its start, when known,
//                        into `day` as count_run_seconds counts them
// For echomail, day() and node_counts() may give any record with its three
// counters: a target may sum a run of lines apart and add the sums later.
//
// Each call that takes a key, or tells whom a line counts for, is a use of
// a key in the line's order; a target that resolves keys later (the tally)
// notes the order of the calls.
#pragma once

#include <cstdint>

#include "logread/log_event.h"
#include "store/counters.h"
#include "store/store.h"

namespace rendo {

// An echomail line: its numbers into the area, the day and the origin, and
// its duplicates into the origin's list. The fast scan of Vorn's lines
// counts through here too.
template <class T>
[[gnu::always_inline]] inline void count_echomail(T& t, typename T::Area area,
                                                  const uint32_t n[3]) {
  const uint32_t n_in = n[0], n_sent = n[1], n_dupes = n[2];
  AreaCounters& a = t.area_counts(area);
  a.echo_in += n_in;
  a.echo_sent += n_sent;
  a.dupes += n_dupes;
  t.add_day_in(area, n_in);
  auto& day = t.day();
  day.echo_in += n_in;
  day.echo_sent += n_sent;
  day.dupes += n_dupes;
  const typename T::Node from = t.echo_origin();
  auto& node = t.node_counts(from);
  node.echo_in += n_in;
  node.echo_sent += n_sent;
  node.dupes += n_dupes;
  if (n_dupes > 0) t.add_dupes(area, from, n_dupes);
}

// A run's execute seconds into the day it ended on: a time too long to be
// real is reported instead.
template <class T>
inline void count_run_seconds(T& t, DateStats& day, uint32_t seconds) {
  if (seconds > kLongestRun) {
    t.unusual_time(seconds);
  } else {
    day.run_time += seconds;
    t.add_kind_time(day, seconds);
  }
}

// A Begin or End line: its day becomes the current one; an End line counts
// the run and its time.
template <class T>
inline void count_day_line(const DecodedLine& line, T& t) {
  const LogEvent& e = line.event;
  t.clear_origin();
  DateStats& day = t.start_day(line.date);
  if (e.flags & kHasTime) note_seconds_of_day(day, e.n[0]);
  if (e.kind == LineKind::kBegin) return;
  day.runs += 1;
  if (e.flags & kHasNumber) count_run_seconds(t, day, e.n[1]);
  t.set_run_kind(0);
}

// A line that carries its day and time: the day becomes the current one
// and notes the time; what the line shows of its run adds to the run's
// kind.
template <class T>
inline void count_dated(const DecodedLine& line, T& t) {
  note_seconds_of_day(t.line_day(line), line.seconds);
  const uint8_t did = line.event.flags & (kRunTossed | kRunScanned);
  if (did != 0) {
    t.or_run_kind(((did & kRunTossed) ? 1u : 0u) |
                  ((did & kRunScanned) ? 2u : 0u));
  }
}

template <class T>
inline void count_log_event(const DecodedLine& line, T& t) {
  const LogEvent& e = line.event;
  if (e.flags & kDated) [[unlikely]] {
    count_dated(line, t);
  }
  switch (e.kind) {
    case LineKind::kNone:
      return;
    case LineKind::kRunStart:
      t.clear_origin();
      t.set_run_kind(0);
      t.start_run((e.flags & kDated) ? line_moment(line) : -1);
      return;
    case LineKind::kTotals:
      t.set_run_kind(e.n[0]);
      return;
    case LineKind::kBegin:
    case LineKind::kEnd:
      count_day_line(line, t);
      return;
    default:
      break;
  }
  // Without a day there is nowhere to count echomail, packets, bundles and
  // netmail: they are passed over as if they were not there.
  if (!t.has_day()) return;
  switch (e.kind) {
    case LineKind::kEchomail:
      count_echomail(t, t.area(line.tag), e.n);
      return;
    case LineKind::kPacketClear:
      t.clear_origin();
      return;
    case LineKind::kPacketNoSize:
      t.clear_origin();
      // The size is unknown: the packet counts for "local/unk" alone, so
      // that no day gets bytes that were never read.
      t.node_counts(t.local()).packets += 1;
      return;
    case LineKind::kPacket: {
      t.clear_origin();
      const uint32_t size = e.n[0];
      DayCounters& day = t.day();
      day.packet_bytes += size;
      day.packets += 1;
      if (e.flags & kHasDest) {
        t.node_counts(t.node(line.tag)).packet_bytes_to += size;
      }
      if (e.flags & kHasOrigin) {
        const typename T::Node origin = t.node(line.origin);
        NodeCounters& counts = t.node_counts(origin);
        counts.packet_bytes += size;
        counts.packets += 1;
        t.set_origin(origin);
      }
      return;
    }
    case LineKind::kBundle:
      t.clear_origin();
      if (e.flags & kHasNumber) {
        DayCounters& day = t.day();
        day.bundle_bytes += e.n[0];
        day.bundles += 1;
      }
      return;
    case LineKind::kNetmailIn:
    case LineKind::kNetmailOut: {
      uint32_t DayCounters::*counter = e.kind == LineKind::kNetmailIn
                                           ? &DayCounters::net_in
                                           : &DayCounters::net_out;
      t.day().*counter += e.n[0];
      // Without a known origin netmail counts for no address.
      typename T::Node origin;
      if (t.net_origin(&origin)) {
        uint32_t NodeCounters::*node_counter = e.kind == LineKind::kNetmailIn
                                                   ? &NodeCounters::net_in
                                                   : &NodeCounters::net_out;
        t.node_counts(origin).*node_counter += e.n[0];
      }
      return;
    }
    case LineKind::kRunEnd: {
      t.clear_origin();
      DateStats& day = t.day();
      day.runs += 1;
      t.end_run(day, line_moment(line), (e.flags & kDated) != 0);
      t.set_run_kind(0);
      return;
    }
    case LineKind::kAreaTossed: {
      // A run's count of the area: no packet's origin sent it all.
      const typename T::Area area = t.area(line.tag);
      AreaCounters& a = t.area_counts(area);
      a.echo_in += e.n[0];
      a.dupes += e.n[2];
      t.add_day_in(area, e.n[0]);
      t.day().echo_in += e.n[0];
      return;
    }
    case LineKind::kDupeFrom: {
      // The area's and the day's duplicates come with the run's counts;
      // this line tells whose one was.
      const typename T::Area area = t.area(line.tag);
      const typename T::Node from = t.echo_origin();
      t.node_counts(from).dupes += 1;
      t.add_dupes(area, from, 1);
      return;
    }
    case LineKind::kRunTotals: {
      DayCounters& day = t.day();
      day.echo_sent += e.n[0];
      day.dupes += e.n[1];
      day.net_in += e.n[2];
      return;
    }
    case LineKind::kNetmailSent:
      t.day().net_out += e.n[0];
      return;
    case LineKind::kBundleUnpacked:
      t.clear_origin();
      t.day().bundles += 1;
      return;
    case LineKind::kReceived: {
      DayCounters& day = t.day();
      NodeCounters& link = t.node_counts(t.node(line.tag));
      if (e.n[1] == kBundleFile) {
        day.mail_bundles += 1;
        day.mail_bundle_bytes += e.n[0];
        link.mail_bundles += 1;
        link.mail_bundle_bytes += e.n[0];
      } else {
        day.mail_packets += 1;
        day.mail_packet_bytes += e.n[0];
        link.mail_packets += 1;
        link.mail_packet_bytes += e.n[0];
      }
      return;
    }
    case LineKind::kSession:
      t.day().sessions += 1;
      t.node_counts(t.node(line.tag)).sessions += 1;
      return;
    default:
      return;
  }
}

}  // namespace rendo
