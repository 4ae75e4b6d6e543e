#include "logread/log_parser.h"

#include <bit>
#include <cstring>

#include "platform/ascii.h"
#include "platform/scan.h"

namespace rendo {

namespace {

// Execute times above this are not believed: they are reported and left
// out of the run time (the run itself still counts).
constexpr uint32_t kLongestRun = 20864;

constexpr std::string_view kLocalOrigin = "local/unk";

// Scanning eight bytes at a time: every log line passes through here.
static_assert(std::endian::native == std::endian::little);
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

inline uint64_t load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

inline size_t skip_blanks(std::string_view text, size_t pos) {
  // Mostly there is one blank or none.
  if (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos == text.size() || !is_blank(text[pos])) return pos;
  while (pos < text.size() && is_blank(text[pos])) ++pos;
  return pos;
}

// The position of the first blank at or after `pos`, or the end.
inline size_t word_end(std::string_view text, size_t pos) {
  for (; pos + 8 <= text.size(); pos += 8) {
    const uint64_t w = load8(text.data() + pos);
    // The high bits of the bytes below 0x21, the blanks among them; a byte
    // just after one of them may be marked too, so each is checked.
    for (uint64_t m = (w - kOnes * 0x21) & ~w & kHighBits; m != 0; m &= m - 1) {
      const size_t at = pos + (std::countr_zero(m) >> 3);
      if (is_blank(text[at])) return at;
    }
  }
  while (pos < text.size() && !is_blank(text[pos])) ++pos;
  return pos;
}

inline size_t skip_dots(std::string_view text, size_t pos) {
  for (; pos + 8 <= text.size(); pos += 8) {
    if (uint64_t x = load8(text.data() + pos) ^ (kOnes * '.')) {
      return pos + (std::countr_zero(x) >> 3);
    }
  }
  while (pos < text.size() && text[pos] == '.') ++pos;
  return pos;
}

// `w` with its bytes 'a'-'z' made upper case.
inline uint64_t upper_ascii(uint64_t w) {
  const uint64_t low = w & ~kHighBits;
  const uint64_t from_a = low + kOnes * (0x80 - 'a');
  const uint64_t past_z = low + kOnes * (0x80 - 'z' - 1);
  const uint64_t lower = from_a & ~past_z & ~w & kHighBits;
  return w & ~(lower >> 2);
}

// `text` with 'a'-'z' made upper case, in *buffer, which only grows: no
// allocation once it has held a tag that long.
inline std::string_view copy_upper(std::string_view text, std::string* buffer) {
  const size_t n = text.size();
  if (buffer->size() < n) buffer->resize(n);
  char* to = buffer->data();
  if (n < 8) {
    for (size_t i = 0; i < n; ++i) to[i] = ascii_upper(text[i]);
  } else {
    for (size_t i = 0; i + 8 < n; i += 8) {
      const uint64_t w = upper_ascii(load8(text.data() + i));
      std::memcpy(to + i, &w, 8);
    }
    // The last eight bytes, overlapping the word before.
    const uint64_t w = upper_ascii(load8(text.data() + n - 8));
    std::memcpy(to + n - 8, &w, 8);
  }
  return std::string_view(to, n);
}

// Takes words from the front of a line as next_word does, keeping only a
// position, which is always at a non-blank or the end.
struct Words {
  std::string_view line;
  size_t pos;
  std::string_view next() {
    const size_t start = pos;
    const size_t end = word_end(line, start);
    pos = skip_blanks(line, end);
    return std::string_view(line.data() + start, end - start);
  }
};

// Matches `literal` at *pos as a scanf format would: a blank in it matches
// any run of blanks (none too), every other byte itself. *pos moves past
// the match. Every blank of `literal` is followed by a non-blank.
template <size_t N>
inline bool match_literal(std::string_view text, size_t* pos,
                          const char (&literal)[N]) {
  constexpr size_t n = N - 1;
  static_assert(n >= 4 && n <= 16);
  // Vorn writes single blanks, so the literal mostly stands there as it is:
  // compared by its first and last (overlapping) words.
  const char* at = text.data() + *pos;
  constexpr size_t half = n >= 8 ? 8 : 4;
  auto word = [](const char* p) {
    uint64_t w = 0;
    std::memcpy(&w, p, half);
    return w;
  };
  if (text.size() - *pos >= n && word(at) == word(literal) &&
      word(at + n - half) == word(literal + n - half)) {
    *pos += n;
    return true;
  }
  size_t i = *pos;
  for (size_t k = 0; k < n; ++k) {
    const char c = literal[k];
    if (c == ' ') {
      i = skip_blanks(text, i);
    } else if (i < text.size() && text[i] == c) {
      ++i;
    } else {
      return false;
    }
  }
  *pos = i;
  return true;
}

// The number behind the first occurrence of `marker` ("%lu" after it).
bool number_after(std::string_view line, std::string_view marker,
                  uint32_t* value) {
  size_t at = line.find(marker);
  if (at == std::string_view::npos) return false;
  size_t pos = at + marker.size();
  return scan_u32(line, &pos, value);
}

// The word behind the first occurrence of `marker` ("%s" after it).
bool word_after(std::string_view line, std::string_view marker,
                std::string_view* word) {
  size_t at = line.find(marker);
  if (at == std::string_view::npos) return false;
  next_word(line.substr(at + marker.size()), word);
  return !word->empty();
}

NodeStats& local_origin(Store& store) {
  return find_or_add_node(store, kLocalOrigin);
}

// "+ E AREA ........ 12 (Sent=24) (Dupes=1)" from the area tag at `pos` on.
void count_echomail(std::string_view line, size_t pos, LogParser* parser,
                    Store& store) {
  Words words{line, pos};
  const std::string_view tag = words.next();
  pos = words.pos;
  if (pos < line.size() && line[pos] == '#') pos = skip_blanks(line, pos + 1);
  pos = skip_blanks(line, skip_dots(line, pos));
  if (pos == line.size()) return;

  const std::string_view upper = copy_upper(tag, &parser->tag);
  AreaStats& area = find_or_add_area(store, upper);
  // With thousands of areas the record is seldom in the cache; it loads
  // while the numbers are read.
  __builtin_prefetch(&area.echo_in, 1);

  uint32_t n_in = 0, n_sent = 0, n_dupes = 0;
  if (scan_u32(line, &pos, &n_in) && match_literal(line, &pos, " (Sent=") &&
      scan_u32(line, &pos, &n_sent) && match_literal(line, &pos, ") (Dupes=")) {
    scan_u32(line, &pos, &n_dupes);
  }

  area.echo_in += n_in;
  if (store.dates.current < kDailySlots) {
    area.daily_in[store.dates.current] += n_in;
  }
  area.echo_sent += n_sent;
  area.dupes += n_dupes;

  DateStats& day = store.dates.current_record();
  day.echo_in += n_in;
  day.echo_sent += n_sent;
  day.dupes += n_dupes;

  NodeStats& node =
      parser->origin_known ? store.nodes.current_record() : local_origin(store);
  node.echo_in += n_in;
  node.echo_sent += n_sent;
  node.dupes += n_dupes;
  if (n_dupes > 0) add_dupe(store, store.nodes.current, n_dupes, upper);
}

// An echomail line whose second word starts at `pos`.
void parse_echomail(std::string_view line, size_t pos, LogParser* parser,
                    Store& store) {
  Words words{line, pos};
  const std::string_view kind = words.next();
  if (kind.empty() || kind[0] != 'E') return;
  count_echomail(line, words.pos, parser, store);
}

// "@ ... 0123ABCD.PKT S=4096b D=1:234/5 O=1:234/6"
void parse_packet(std::string_view line, LogParser* parser, Store& store) {
  parser->origin_known = false;
  if (line.find(".PKT ") == std::string_view::npos) return;
  if (line.find(" S=") == std::string_view::npos) return;
  uint32_t size;
  if (!number_after(line, " S=", &size)) {
    // The size is unknown: the packet counts for "local/unk" alone, so that
    // no day gets bytes that were never read.
    local_origin(store).packets += 1;
    return;
  }
  DateStats& day = store.dates.current_record();
  day.packet_bytes += size;
  day.packets += 1;

  std::string_view address;
  if (word_after(line, " D=", &address)) {
    find_or_add_node(store, address).packet_bytes_to += size;
  }
  if (word_after(line, " O=", &address)) {
    NodeStats& origin = find_or_add_node(store, address);
    origin.packet_bytes += size;
    origin.packets += 1;
    parser->origin_known = true;
  }
}

// "& ...; 20480b"
void parse_bundle(std::string_view line, LogParser* parser, Store& store) {
  parser->origin_known = false;
  uint32_t size;
  if (!number_after(line, "; ", &size)) return;
  DateStats& day = store.dates.current_record();
  day.bundle_bytes += size;
  day.bundles += 1;
}

// "# Netmail ....... 3": the count follows the last dot of the leader.
void parse_netmail_in(std::string_view line, std::string_view rest,
                      const LogParser& parser, Store& store) {
  std::string_view second, third;
  next_word(next_word(rest, &second), &third);
  if (!equal_folded(second, "Netmail") && !equal_folded(third, "addressed")) {
    return;
  }
  uint32_t count;
  if (!number_after(line, ". ", &count)) return;
  store.dates.current_record().net_in += count;
  if (parser.origin_known) store.nodes.current_record().net_in += count;
}

// "% PACK: Sent ....... 2"
void parse_netmail_out(std::string_view line, std::string_view rest,
                       const LogParser& parser, Store& store) {
  std::string_view second, third;
  next_word(next_word(rest, &second), &third);
  if (!equal_folded(second, "PACK:") || !equal_folded(third, "Sent")) return;
  uint32_t count;
  if (!number_after(line, ". ", &count)) return;
  store.dates.current_record().net_out += count;
  if (parser.origin_known) store.nodes.current_record().net_out += count;
}

// "* Totals (EMail=12) (Sent=24) (Dupes=1)": what the run did, for the
// End line that follows.
void parse_totals(std::string_view line, std::string_view rest,
                  LogParser* parser) {
  parser->run_kind = 0;
  std::string_view second;
  next_word(rest, &second);
  if (!equal_folded(second, "Totals")) return;
  size_t pos = line.find("(EMail=");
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
  parser->run_kind = static_cast<int16_t>((tossed ? 1 : 0) + (scanned ? 2 : 0));
}

// "B 12-31-1993 10:15:00 ..." and the date and time of an End line.
void note_day(std::string_view rest, LogParser* parser, Store& store) {
  parser->origin_known = false;
  std::string_view date, time;
  next_word(next_word(rest, &date), &time);
  find_or_add_date(store, date);
  note_time_of_day(store, time);
}

// "E 12-31-1993 10:20:00 (300 sec ..."
void parse_end(std::string_view line, std::string_view rest, LogParser* parser,
               Store& store) {
  note_day(rest, parser, store);
  DateStats& day = store.dates.current_record();
  day.runs += 1;
  uint32_t seconds;
  if (number_after(line, " (", &seconds)) {
    if (seconds > kLongestRun) {
      store.console.print("    unusual execute time of %lu seconds ignored\n",
                          static_cast<unsigned long>(seconds));
    } else {
      day.run_time += seconds;
      switch (parser->run_kind) {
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
  }
  parser->run_kind = 0;
}

}  // namespace

std::string_view next_word(std::string_view text, std::string_view* word) {
  const size_t start = skip_blanks(text, 0);
  const size_t end = word_end(text, start);
  *word = text.substr(start, end - start);
  return text.substr(skip_blanks(text, end));
}

void parse_log_line(std::string_view line, LogParser* parser, Store& store) {
  // Most lines of a log are echomail lines in just this shape; they go
  // straight to their tag.
  if (line.size() > 4 && std::memcmp(line.data(), "+ E ", 4) == 0 &&
      !is_blank(line[4])) {
    if (!store.dates.empty()) count_echomail(line, 4, parser, store);
    return;
  }
  const size_t start = skip_blanks(line, 0);
  if (start == line.size()) return;
  const char kind = line[start];
  const size_t second = skip_blanks(line, word_end(line, start));
  switch (kind) {
    case '+':
    case '@':
    case '&':
    case '#':
    case '%':
      // Without a day there is nowhere to count these; they are passed over
      // as if they were not there.
      if (store.dates.empty()) return;
      break;
    default:
      break;
  }
  const std::string_view rest = line.substr(second);
  switch (kind) {
    case '+':
      parse_echomail(line, second, parser, store);
      break;
    case '@':
      parse_packet(line, parser, store);
      break;
    case '&':
      parse_bundle(line, parser, store);
      break;
    case '#':
      parse_netmail_in(line, rest, *parser, store);
      break;
    case '%':
      parse_netmail_out(line, rest, *parser, store);
      break;
    case '*':
      parse_totals(line, rest, parser);
      break;
    case 'B':
      note_day(rest, parser, store);
      break;
    case 'E':
      parse_end(line, rest, parser, store);
      break;
    default:
      break;
  }
}

}  // namespace rendo
