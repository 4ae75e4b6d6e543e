// hpt's log: each run opens with "----------  Www DD Mon YYYY, hpt/<os>
// <version>", the only line with a date; then "<key> HH:MM:SS  <text>"
// lines, the key a log level's character, and an empty line. A run across
// midnight keeps its header's date: the clock going back marks the next
// day. Toss, scan and pack are runs of their own.
#include <cstring>

#include "logread/log_format.h"
#include "logread/log_scan.h"
#include "platform/clock.h"
#include "store/fido_address.h"

namespace rendo {

namespace {

bool starts(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// "----------  Www DD Mon YYYY, hpt/...": the run's day.
bool header(LogDecoder* d, std::string_view t) {
  if (detect_log_format(t) != LogFormat::kHpt) return false;
  const char* p = t.data() + 16;
  const int day = two_digits(p);
  const int month = month_of(p + 3);
  const int year = two_digits(p + 7) * 100 + two_digits(p + 9);
  d->hpt_tossing = false;
  d->hpt_last_seconds = 0;
  // A header whose date is no real day leaves its lines without one.
  d->hpt_day = set_day(d, year, month, day) ? d->day_number : kNoDay;
  return true;
}

// "<n1> <word>: <n2> <word>: ..." as hpt's summaries write them: the
// number after `key`.
bool number_after(std::string_view text, std::string_view key,
                  uint32_t* value) {
  const size_t at = text.find(key);
  if (at == std::string_view::npos) return false;
  size_t pos = at + key.size();
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return read_number(text, &pos, value);
}

// "pkt: <path> [<addr>]", "pkt: <path> Password Error for <addr>",
// "pkt: <path> addressed to <addr> but not to us".
void packet(std::string_view text, DecodedLine* out) {
  const size_t space = text.find(' ', 5);
  if (space == std::string_view::npos) return;
  std::string_view rest = text.substr(space + 1);
  std::string_view origin;
  if (rest.size() > 2 && rest.front() == '[' && rest.back() == ']') {
    origin = rest.substr(1, rest.size() - 2);
  } else if (starts(rest, "Password Error for ")) {
    origin = rest.substr(std::strlen("Password Error for "));
  } else if (!starts(rest, "addressed to ")) {
    return;
  }
  out->event.kind = LineKind::kPacket;
  if (!origin.empty()) {
    if (!is_fido_address(origin)) return;
    out->event.flags |= kHasOrigin;
    out->origin = link_address(origin);
  }
  out->proves |= kHptMailLines;
}

void decode_text(LogDecoder* d, std::string_view text, std::string* tag_buffer,
                 DecodedLine* out) {
  LogEvent& e = out->event;
  uint32_t a, b;
  if (text == "Start") {
    e.kind = LineKind::kRunStart;
    d->hpt_tossing = false;
    out->proves |= kHptRunLines;
  } else if (text == "End") {
    e.kind = LineKind::kRunEnd;
    out->proves |= kHptRunLines;
  } else if (text == "Start tossing...") {
    e.flags |= kRunTossed;
    d->hpt_tossing = true;
    out->proves |= kHptRunLines;
  } else if (text == "Start scanning..." || text == "Start packing...") {
    // A pack run sends netmail on, as a scan sends echomail.
    e.flags |= kRunScanned;
    out->proves |= kHptRunLines;
  } else if (starts(text, "bundle ")) {
    if (text.find(": unpacking with ") != std::string_view::npos ||
        text.find(": cannot find unpacker") != std::string_view::npos) {
      e.kind = LineKind::kBundleUnpacked;
      out->proves |= kHptMailLines;
    }
  } else if (starts(text, "pkt: ")) {
    packet(text, out);
  } else if (starts(text, "Msg from ") &&
             text.find(" packed via ") != std::string_view::npos) {
    e.kind = LineKind::kNetmailSent;
    e.n[0] = 1;
    out->proves |= kHptMailLines;
  } else if (starts(text, "arc: ")) {
    if (number_after(text, "netMail:", &a)) {
      e.kind = LineKind::kRunTotals;
      e.n[2] = a;
      out->proves |= kHptSummaryLines;
    }
  } else if (starts(text, "pkt's: ")) {
    if (number_after(text, "dupe:", &a) &&
        number_after(text, "exported:", &b)) {
      e.kind = LineKind::kRunTotals;
      e.n[0] = b;
      e.n[1] = a;
      out->proves |= kHptSummaryLines;
    }
  } else if (starts(text, "echo area ") && d->hpt_tossing) {
    // "echo area <TAG> - <n> msgs" after a toss; after a scan the same
    // line counts what went out.
    size_t pos = std::strlen("echo area ");
    const size_t space = text.find(' ', pos);
    if (space == std::string_view::npos) return;
    const std::string_view tag = text.substr(pos, space - pos);
    pos = space;
    if (tag.empty() || !take(text, &pos, " - ") ||
        !read_number(text, &pos, &a) || text.substr(pos) != " msgs") {
      return;
    }
    e.kind = LineKind::kAreaTossed;
    e.n[0] = a;
    out->tag = copy_upper(tag, tag_buffer);
    out->proves |= kHptSummaryLines;
  }
}

}  // namespace

void decode_hpt_line(LogDecoder* d, std::string_view line,
                     std::string* tag_buffer, DecodedLine* out) {
  *out = DecodedLine();
  const std::string_view t = line_text(line);
  if (t.size() < 11 || t[1] != ' ' || t[10] != ' ') {
    header(d, t);
    return;
  }
  uint32_t seconds;
  if (t[0] == ' ' || !read_clock(t.data() + 2, &seconds)) {
    header(d, t);
    return;
  }
  if (d->hpt_day != kNoDay) {
    // Past midnight the clock goes back; the day moves on.
    if (seconds < d->hpt_last_seconds) {
      ++d->hpt_day;
      int y, m, dd;
      civil_from_days(d->hpt_day, &y, &m, &dd);
      set_day(d, y, m, dd);
    }
    d->hpt_last_seconds = seconds;
    date_line(*d, seconds, out);
  }
  size_t pos = 10;
  while (pos < t.size() && t[pos] == ' ') ++pos;
  decode_text(d, t.substr(pos), tag_buffer, out);
}

}  // namespace rendo
