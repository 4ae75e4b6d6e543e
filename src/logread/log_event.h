// A log line in two steps: decoding takes a piece of a line apart without
// looking at the store, applying counts the result into the store with the
// parser state that runs from line to line.
//
// Decoding is pure, so it can run ahead of the store on other threads; the
// store sees the lines one by one, in file order, exactly as parse_log_line
// gives them. How the keys of a line (area tag, addresses, date) reach the
// store is the applier's business: parse_log_line looks their texts up,
// the parallel reader maps ids it has resolved before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "logread/log_parser.h"
#include "platform/console.h"
#include "store/store.h"

namespace rendo {

// Lines are handed to the parser in pieces of at most this many characters.
inline constexpr size_t kLogPieceMax = 2046;

enum class LineKind : uint8_t {
  kNone,          // counts nothing and changes no state
  kEchomail,      // area tag; n = in, sent, duplicates
  kPacketClear,   // a packet line that only ends the known origin
  kPacketNoSize,  // " S=" without a number: one packet for "local/unk"
  kPacket,        // n[0] = size; destination and origin as flagged
  kBundle,        // n[0] = bytes when kHasNumber
  kNetmailIn,     // n[0] = messages
  kNetmailOut,    // n[0] = messages
  kTotals,        // n[0] = the run kind it sets
  kBegin,         // date; n[0] = time of day when kHasTime
  kEnd,           // as kBegin; n[1] = execute seconds when kHasNumber
};

// The kinds that count into a day, and without one are passed over.
inline constexpr bool needs_day(LineKind kind) {
  return kind >= LineKind::kEchomail && kind <= LineKind::kNetmailOut;
}

enum LogEventFlags : uint8_t {
  kHasDest = 1,    // packet: a destination address was read
  kHasOrigin = 2,  // packet: an origin address was read
  kHasNumber = 4,  // bundle size, execute time
  kHasTime = 8,    // Begin/End: the time of day read as h:m:s
};

// One piece of a log line as the store needs it. `key` and n[1] (origin)
// and n[2] (date length) refer to keys in whatever way the producer and
// the applier agree on; `bytes` is what the piece adds to bytes_read.
struct LogEvent {
  LineKind kind = LineKind::kNone;
  uint8_t flags = 0;
  uint16_t bytes = 0;
  uint32_t key = 0;
  uint32_t n[3] = {0, 0, 0};
};

// A decoded piece: the event and the texts of its keys, as views into the
// line or into the tag buffer given to decode_log_line.
struct DecodedLine {
  LogEvent event;
  std::string_view tag;     // echomail: upper-cased; packet: destination
  std::string_view origin;  // packet
  std::string_view date;    // Begin/End: at most kDateTextMax characters
};

// Decodes one piece (as parse_log_line takes it). *tag_buffer holds the
// upper-cased area tag; it only grows.
void decode_log_line(std::string_view line, std::string* tag_buffer,
                     DecodedLine* out);

inline constexpr std::string_view kLocalOrigin = "local/unk";

// Execute times above this are not believed: they are reported and left
// out of the run time (the run itself still counts).
inline constexpr uint32_t kLongestRun = 20864;

// Adds a run's seconds to the time of the kind the last totals line named
// (1 toss, 2 scan, 3 toss and scan; any other kind adds to none), on a
// day's record of the store or of a chunk's tally.
template <class Day>
void add_kind_time(Day& day, int run_kind, uint32_t seconds) {
  switch (run_kind) {
    case 1:
      day.toss_time += seconds;
      break;
    case 2:
      day.scan_time += seconds;
      break;
    case 3:
      day.toss_scan_time += seconds;
      break;
    default:
      break;
  }
}

// Counts one decoded piece into the store. `Keys` finds or adds the
// event's keys (a full table ends the run) and returns their indices:
//   int area(const LogEvent&);  int local();  int dest(const LogEvent&);
//   int origin(const LogEvent&);  int date(const LogEvent&);
// and adds an echomail line's duplicates to the list of the address at
// `node`, as add_dupe does, by the time reading ends:
//   void dupes(const LogEvent&, int node, uint32_t count);
template <class Keys>
inline void apply_log_event(const LogEvent& e, Keys& keys, LogParser* parser,
                            Store& store, Console& console) {
  // Without a day there is nowhere to count echomail, packets, bundles and
  // netmail: they are passed over as if they were not there. A day carried
  // from a history's ledger is had at the first of them.
  int today = parser->day;
  if (today < 0 && needs_day(e.kind) && !parser->carried_day.empty()) {
    today = parser->day = find_or_add_day(store, parser->carried_day, console);
  }
  switch (e.kind) {
    case LineKind::kNone:
      return;
    case LineKind::kEchomail: {
      if (today < 0) return;
      AreaStats& area = store.areas[keys.area(e)];
      const uint32_t n_in = e.n[0], n_sent = e.n[1], n_dupes = e.n[2];
      area.echo_in += n_in;
      if (today < kDailySlots) area.daily_in[today] += n_in;
      area.echo_sent += n_sent;
      area.dupes += n_dupes;
      DateStats& day = store.dates[today];
      day.echo_in += n_in;
      day.echo_sent += n_sent;
      day.dupes += n_dupes;
      const int from = parser->origin >= 0 ? parser->origin : keys.local();
      NodeStats& node = store.nodes[from];
      node.echo_in += n_in;
      node.echo_sent += n_sent;
      node.dupes += n_dupes;
      if (n_dupes > 0) keys.dupes(e, from, n_dupes);
      return;
    }
    case LineKind::kPacketClear:
      if (today < 0) return;
      parser->origin = -1;
      return;
    case LineKind::kPacketNoSize:
      if (today < 0) return;
      parser->origin = -1;
      // The size is unknown: the packet counts for "local/unk" alone, so
      // that no day gets bytes that were never read.
      store.nodes[keys.local()].packets += 1;
      return;
    case LineKind::kPacket: {
      if (today < 0) return;
      parser->origin = -1;
      const uint32_t size = e.n[0];
      DateStats& day = store.dates[today];
      day.packet_bytes += size;
      day.packets += 1;
      if (e.flags & kHasDest) store.nodes[keys.dest(e)].packet_bytes_to += size;
      if (e.flags & kHasOrigin) {
        const int origin = keys.origin(e);
        store.nodes[origin].packet_bytes += size;
        store.nodes[origin].packets += 1;
        parser->origin = origin;
      }
      return;
    }
    case LineKind::kBundle:
      if (today < 0) return;
      parser->origin = -1;
      if (e.flags & kHasNumber) {
        DateStats& day = store.dates[today];
        day.bundle_bytes += e.n[0];
        day.bundles += 1;
      }
      return;
    case LineKind::kNetmailIn:
      if (today < 0) return;
      store.dates[today].net_in += e.n[0];
      if (parser->origin >= 0) store.nodes[parser->origin].net_in += e.n[0];
      return;
    case LineKind::kNetmailOut:
      if (today < 0) return;
      store.dates[today].net_out += e.n[0];
      if (parser->origin >= 0) store.nodes[parser->origin].net_out += e.n[0];
      return;
    case LineKind::kTotals:
      parser->run_kind = static_cast<int16_t>(e.n[0]);
      return;
    case LineKind::kBegin:
    case LineKind::kEnd:
      break;
  }
  parser->origin = -1;
  parser->day = keys.date(e);
  parser->day_named = true;
  DateStats& day = store.dates[parser->day];
  if (e.flags & kHasTime) note_seconds_of_day(day, e.n[0]);
  if (e.kind == LineKind::kBegin) return;
  day.runs += 1;
  if (e.flags & kHasNumber) {
    const uint32_t seconds = e.n[1];
    if (seconds > kLongestRun) {
      console.print("    unusual execute time of %lu seconds ignored\n",
                    static_cast<unsigned long>(seconds));
    } else {
      day.run_time += seconds;
      add_kind_time(day, parser->run_kind, seconds);
    }
  }
  parser->run_kind = 0;
}

}  // namespace rendo
