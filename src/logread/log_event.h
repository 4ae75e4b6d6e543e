// A log line in two steps: decoding takes a piece of a line apart without
// looking at the store, into an event; counting (log_count.h) adds the
// event to a target, the store or a chunk's tally, with the state that runs
// from line to line.
//
// Decoding is pure, so it can run ahead of the store on other threads. The
// events are those of the statistics, not of one log's grammar: a log of
// another format has a decoder of its own into the same events, and its
// lines then count as Vorn's do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/counters.h"
#include "store/store.h"  // kDateTextMax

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

enum LogEventFlags : uint8_t {
  kHasDest = 1,    // packet: a destination address was read
  kHasOrigin = 2,  // packet: an origin address was read
  kHasNumber = 4,  // bundle size, execute time
  kHasTime = 8,    // Begin/End: the time of day read as h:m:s
};

// One piece of a log line as the statistics need it: its kind and numbers.
struct LogEvent {
  LineKind kind = LineKind::kNone;
  uint8_t flags = 0;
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

// Decodes one piece of a line of Vorn's log (as the reading loop cuts it).
// *tag_buffer holds the upper-cased area tag; it only grows.
void decode_log_line(std::string_view line, std::string* tag_buffer,
                     DecodedLine* out);

inline constexpr std::string_view kLocalOrigin = "local/unk";

// Execute times above this are not believed: they are reported and left
// out of the run time (the run itself still counts).
inline constexpr uint32_t kLongestRun = 20864;

// Adds a run's seconds to the time of the kind the last totals line named
// (1 toss, 2 scan, 3 toss and scan; any other kind adds to none).
inline void add_kind_time(DayCounters& day, int run_kind, uint32_t seconds) {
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

}  // namespace rendo
