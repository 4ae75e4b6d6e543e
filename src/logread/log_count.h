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
  if (e.flags & kHasNumber) {
    const uint32_t seconds = e.n[1];
    if (seconds > kLongestRun) {
      t.unusual_time(seconds);
    } else {
      day.run_time += seconds;
      t.add_kind_time(day, seconds);
    }
  }
  t.set_run_kind(0);
}

template <class T>
inline void count_log_event(const DecodedLine& line, T& t) {
  const LogEvent& e = line.event;
  switch (e.kind) {
    case LineKind::kNone:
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
    default:
      return;
  }
}

}  // namespace rendo
