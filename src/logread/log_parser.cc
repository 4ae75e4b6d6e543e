#include "logread/log_parser.h"

#include <bit>
#include <cstring>

#include "logread/log_count.h"
#include "logread/log_event.h"
#include "logread/log_scan.h"
#include "platform/ascii.h"
#include "platform/scan.h"

namespace rendo {

namespace {

// The number behind the first occurrence of `marker` ("%lu" after it).
bool number_after(std::string_view line, std::string_view marker,
                  uint32_t* value) {
  size_t at = find_marker(line, marker);
  if (at == std::string_view::npos) return false;
  size_t pos = at + marker.size();
  return scan_u32(line, &pos, value);
}

// The word behind a three-byte marker found at `at` (npos: none), "%s"
// after it.
bool word_at(std::string_view line, size_t at, std::string_view* word) {
  if (at == std::string_view::npos) return false;
  next_word(line.substr(at + 3), word);
  return !word->empty();
}

// "+ E AREA ........ 12 (Sent=24) (Dupes=1)" from the area tag at `pos` on.
void decode_echomail(std::string_view line, size_t pos, std::string* buffer,
                     DecodedLine* out) {
  LogEvent& e = out->event;
  std::string_view tag;
  if (!scan_echomail(line, pos, &tag, e.n)) return;
  e.kind = LineKind::kEchomail;
  out->tag = copy_upper(tag, buffer);
}

// "@ ... 0123ABCD.PKT S=4096b D=1:234/5 O=1:234/6"
void decode_packet(std::string_view line, DecodedLine* out) {
  LogEvent& e = out->event;
  e.kind = LineKind::kPacketClear;
  const PacketMarks marks = find_packet_marks(line);
  if (marks.packet == std::string_view::npos ||
      marks.size == std::string_view::npos) {
    return;
  }
  size_t pos = marks.size + 3;
  if (!scan_u32(line, &pos, &e.n[0])) {
    e.kind = LineKind::kPacketNoSize;
    return;
  }
  e.kind = LineKind::kPacket;
  if (word_at(line, marks.dest, &out->tag)) e.flags |= kHasDest;
  if (word_at(line, marks.origin, &out->origin)) e.flags |= kHasOrigin;
}

// "& ...; 20480b"
void decode_bundle(std::string_view line, DecodedLine* out) {
  LogEvent& e = out->event;
  e.kind = LineKind::kBundle;
  if (number_after(line, "; ", &e.n[0])) e.flags |= kHasNumber;
}

// "# Netmail ....... 3" and "% PACK: Sent ....... 2": the count follows
// the last dot of the leader.
void decode_netmail(std::string_view line, std::string_view rest, bool in,
                    DecodedLine* out) {
  std::string_view second, third;
  next_word(next_word(rest, &second), &third);
  const bool counted =
      in ? equal_folded(second, "Netmail") || equal_folded(third, "addressed")
         : equal_folded(second, "PACK:") && equal_folded(third, "Sent");
  if (!counted) return;
  LogEvent& e = out->event;
  if (!number_after(line, ". ", &e.n[0])) return;
  e.kind = in ? LineKind::kNetmailIn : LineKind::kNetmailOut;
}

// "* Totals (EMail=12) (Sent=24) (Dupes=1)": what the run did, for the
// End line that follows. Any totals line clears what the last one said.
void decode_totals(std::string_view line, std::string_view rest,
                   DecodedLine* out) {
  LogEvent& e = out->event;
  e.kind = LineKind::kTotals;
  std::string_view second;
  next_word(rest, &second);
  if (!equal_folded(second, "Totals")) return;
  size_t pos = find_marker(line, "(EMail=");
  if (pos == std::string_view::npos) return;
  pos += 7;
  uint32_t email, sent, dupes = 0;
  if (!scan_u32(line, &pos, &email) || !match_literal(line, &pos, ") (Sent=") ||
      !scan_u32(line, &pos, &sent)) {
    return;
  }
  bool dupes_read =
      match_literal(line, &pos, ") (Dupes=") && scan_u32(line, &pos, &dupes);
  // Duplicates are only found while tossing.
  bool tossed = email > 0 || (dupes_read && dupes > 0);
  bool scanned = sent > 0;
  e.n[0] = (tossed ? 1u : 0u) + (scanned ? 2u : 0u);
}

// "B 12-31-1993 10:15:00 ..." and "E 12-31-1993 10:20:00 (300 sec ...".
void decode_day(std::string_view line, std::string_view rest, bool end,
                DecodedLine* out) {
  LogEvent& e = out->event;
  e.kind = end ? LineKind::kEnd : LineKind::kBegin;
  std::string_view date, time;
  next_word(next_word(rest, &date), &time);
  out->date = date.substr(0, kDateTextMax);
  if (read_time_of_day(time, &e.n[0])) e.flags |= kHasTime;
  if (end && number_after(line, " (", &e.n[1])) e.flags |= kHasNumber;
}

// The store as parse_log_line counts into it, with the parser's state.
struct StoreCounting {
  using Area = int;  // the store's indices
  using Node = int;
  LogParser* parser;
  Store& store;
  Console& console;
  // The tag of the line's area, as the duplicate lists compare it.
  std::string_view tag;

  bool has_day() {
    // A day carried from the history's ledger is had at the first line
    // that counts into it.
    if (parser->day < 0 && !parser->carried_day.empty()) {
      parser->day = find_or_add_day(store, parser->carried_day, console);
    }
    return parser->day >= 0;
  }
  DateStats& day() { return store.dates[parser->day]; }
  Area area(std::string_view upper_tag) {
    tag = upper_tag;
    return find_or_add_key(store.areas, upper_tag, console);
  }
  AreaCounters& area_counts(Area a) { return store.areas[a]; }
  void add_day_in(Area a, uint32_t n) {
    if (parser->day < kDailySlots) store.areas[a].daily_in[parser->day] += n;
  }
  Node echo_origin() { return parser->origin >= 0 ? parser->origin : local(); }
  bool net_origin(Node* node) {
    *node = parser->origin;
    return parser->origin >= 0;
  }
  Node local() { return find_or_add_key(store.nodes, kLocalOrigin, console); }
  Node node(std::string_view address) {
    return find_or_add_key(store.nodes, address, console);
  }
  NodeCounters& node_counts(Node n) { return store.nodes[n]; }
  void set_origin(Node n) { parser->origin = n; }
  void clear_origin() { parser->origin = -1; }
  void add_dupes(Area, Node n, uint32_t count) {
    if (!add_dupe(store, n, count, tag)) console.fail("%s", kDupeEntryFailure);
  }
  void set_run_kind(uint32_t kind) {
    parser->run_kind = static_cast<int16_t>(kind);
  }
  DateStats& start_day(std::string_view date) {
    parser->day = find_or_add_day(store, date, console);
    parser->day_named = true;
    return store.dates[parser->day];
  }
  void add_kind_time(DateStats& d, uint32_t seconds) {
    rendo::add_kind_time(d, parser->run_kind, seconds);
  }
  void unusual_time(uint32_t seconds) {
    console.print("    unusual execute time of %lu seconds ignored\n",
                  static_cast<unsigned long>(seconds));
  }
};

}  // namespace

std::string_view next_word(std::string_view text, std::string_view* word) {
  const size_t start = skip_blanks(text, 0);
  const size_t end = word_end(text, start);
  *word = text.substr(start, end - start);
  return text.substr(skip_blanks(text, end));
}

void decode_log_line(std::string_view line, std::string* tag_buffer,
                     DecodedLine* out) {
  *out = DecodedLine();
  // Most lines of a log are echomail lines in just this shape; they go
  // straight to their tag.
  if (line.size() > 4 && std::memcmp(line.data(), "+ E ", 4) == 0 &&
      !is_blank(line[4])) {
    decode_echomail(line, 4, tag_buffer, out);
    return;
  }
  const size_t start = skip_blanks(line, 0);
  if (start == line.size()) return;
  const char kind = line[start];
  // The kinds that read no further words, and lines that count nothing,
  // are done with before the second word is looked for.
  switch (kind) {
    case '@':
      decode_packet(line, out);
      return;
    case '&':
      decode_bundle(line, out);
      return;
    case '+':
    case '#':
    case '%':
    case '*':
    case 'B':
    case 'E':
      break;
    default:
      return;
  }
  const size_t second = skip_blanks(line, word_end(line, start));
  const std::string_view rest = line.substr(second);
  switch (kind) {
    case '+': {
      Words words{line, second};
      const std::string_view word = words.next();
      if (!word.empty() && word[0] == 'E') {
        decode_echomail(line, words.pos, tag_buffer, out);
      }
      break;
    }
    case '#':
      decode_netmail(line, rest, true, out);
      break;
    case '%':
      decode_netmail(line, rest, false, out);
      break;
    case '*':
      decode_totals(line, rest, out);
      break;
    case 'B':
      decode_day(line, rest, false, out);
      break;
    case 'E':
      decode_day(line, rest, true, out);
      break;
    default:
      break;
  }
}

void parse_log_line(std::string_view line, LogParser* parser, Store& store,
                    Console& console) {
  DecodedLine decoded;
  decode_log_line(line, &parser->tag, &decoded);
  StoreCounting target{parser, store, console, {}};
  count_log_event(decoded, target);
}

}  // namespace rendo
