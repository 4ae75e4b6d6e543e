// CrashMail II's log: "<c> DD-Mon-YY HH:MM:SS <text>", every line with its
// own day and time. Which texts count, and the first LOGLEVEL that writes
// each, are those the CrashMail example's NOTES.md lists.
#include <cstring>

#include "logread/log_format.h"
#include "logread/log_scan.h"
#include "store/fido_address.h"

namespace rendo {

namespace {

constexpr size_t kStamp = 21;  // "<c> DD-Mon-YY HH:MM:SS "

bool starts(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ends(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.substr(text.size() - suffix.size()) == suffix;
}

// The word at *pos, up to a blank or the end.
std::string_view word_at(std::string_view text, size_t* pos) {
  const size_t start = *pos;
  while (*pos < text.size() && !is_blank(text[*pos])) ++*pos;
  return text.substr(start, *pos - start);
}

// `literal` after blanks, or the blanks of a number's column.
bool take_spaced(std::string_view text, size_t* pos, std::string_view literal) {
  while (*pos < text.size() && text[*pos] == ' ') ++*pos;
  return take(text, pos, literal);
}
bool number_spaced(std::string_view text, size_t* pos, uint32_t* value) {
  while (*pos < text.size() && text[*pos] == ' ') ++*pos;
  return read_number(text, pos, value);
}

// "Tossing <pkt> (<n>K) from <z:n/f.p> (<packet date>) / ...": a packet
// and its origin (its size is only in KiB: not told).
bool tossing_packet(std::string_view text, DecodedLine* out) {
  size_t pos = std::strlen("Tossing ");
  word_at(text, &pos);
  uint32_t kib;
  if (!take(text, &pos, " (") || !read_number(text, &pos, &kib) ||
      !take(text, &pos, "K) from ")) {
    return false;
  }
  const std::string_view origin = word_at(text, &pos);
  if (!is_fido_address(origin) || !take(text, &pos, " (")) return false;
  out->event.kind = LineKind::kPacket;
  out->event.flags |= kHasOrigin | kRunTossed;
  out->origin = link_address(origin);
  return true;
}

// "Area <TAG> -- <n> messages[ (<m> dupes)]": a toss run's count of an
// area. BAD holds the bad messages (and, with DUPEMODE BAD, the dupes,
// which their own areas count too); NETMAIL the netmail for this system.
bool area_count(std::string_view text, std::string* tag_buffer,
                DecodedLine* out) {
  size_t pos = std::strlen("Area ");
  const std::string_view tag = word_at(text, &pos);
  uint32_t n, dupes = 0;
  if (tag.empty() || !take(text, &pos, " -- ") ||
      !read_number(text, &pos, &n) || !take(text, &pos, " messages")) {
    return false;
  }
  if (take(text, &pos, " (")) {
    if (!read_number(text, &pos, &dupes) || !take(text, &pos, " dupes)")) {
      return false;
    }
  }
  if (pos != text.size()) return false;
  LogEvent& e = out->event;
  if (tag == "BAD") return true;
  if (tag == "NETMAIL") {
    e.kind = LineKind::kRunTotals;
    e.n[2] = n;
    return true;
  }
  e.kind = LineKind::kAreaTossed;
  e.n[0] = n;
  e.n[2] = dupes;
  out->tag = copy_upper(tag, tag_buffer);
  return true;
}

// "Exporting message #<n> from "<from>" to "<to>" in <TAG>" or "... at
// <z:n/f>": netmail when it goes to an address.
bool exporting(std::string_view text, DecodedLine* out) {
  const size_t quote = text.rfind('"');
  if (quote == std::string_view::npos) return false;
  std::string_view rest = text.substr(quote + 1);
  if (starts(rest, " at ") && is_fido_address(rest.substr(4))) {
    out->event.kind = LineKind::kNetmailSent;
    out->event.n[0] = 1;
  }
  return true;
}

// "<label> <first>: n <second>: n" with the blanks of their columns.
bool two_counts(std::string_view text, size_t* pos, std::string_view first,
                std::string_view second, uint32_t* a, uint32_t* b) {
  return take_spaced(text, pos, first) && number_spaced(text, pos, a) &&
         take_spaced(text, pos, second) && number_spaced(text, pos, b);
}

// The totals of a toss: "Total -> Read messages: n Written messages: n",
// "Imported -> ...", "Bad -> Bad messages: n Duplicate messages: n".
bool toss_totals(std::string_view text, DecodedLine* out) {
  size_t pos = 0;
  uint32_t a, b;
  LogEvent& e = out->event;
  if (take_spaced(text, &pos, "Total ->")) {
    if (!two_counts(text, &pos, "Read messages:", "Written messages:", &a,
                    &b)) {
      return false;
    }
    e.kind = LineKind::kRunTotals;
    e.n[0] = b;  // the copies sent on, routed netmail among them
  } else if (take_spaced(text, &pos, "Bad ->")) {
    if (!two_counts(text, &pos, "Bad messages:", "Duplicate messages:", &a,
                    &b)) {
      return false;
    }
    e.kind = LineKind::kRunTotals;
    e.n[1] = b;
  } else if (!take_spaced(text, &pos, "Imported ->")) {
    return false;
  }
  e.flags |= kRunTossed;
  return true;
}

// What the text of a dated line counts, and the level it shows. The first
// character chooses among the texts that can begin with it.
void decode_text(std::string_view text, std::string* tag_buffer,
                 DecodedLine* out) {
  LogEvent& e = out->event;
  int level = 1;
  if (text.empty()) return;
  switch (text[0]) {
    case 'C':
      if (starts(text, "CrashMail II ") &&
          ends(text, " started successfully!")) {
        e.kind = LineKind::kRunStart;
        level = 2;
      } else if (text == "CrashMail end") {
        e.kind = LineKind::kRunEnd;
        level = 2;
      } else if (starts(text, "Creating new dupe file ")) {
        level = 3;
      } else if (starts(text, "Creating directory ")) {
        level = 2;
      }
      break;
    case 'T':
      if (starts(text, "Tossing files in ")) {
        e.flags |= kRunTossed;
        level = 3;
      } else if (starts(text, "Tossing ")) {
        tossing_packet(text, out);
      }
      break;
    case 'A':
      if (starts(text, "Area ")) {
        if (area_count(text, tag_buffer, out)) level = 3;
      } else if (starts(text, "Addressed to ") && ends(text, ", not to me")) {
        // A packet that came in but was not tossed: no Tossing line
        // counts it.
        e.kind = LineKind::kPacket;
      }
      break;
    case 'D':
      if (starts(text, "Duplicate message in ")) {
        const std::string_view tag =
            text.substr(std::strlen("Duplicate message in "));
        if (!tag.empty() && tag.find(' ') == std::string_view::npos) {
          e.kind = LineKind::kDupeFrom;
          out->tag = copy_upper(tag, tag_buffer);
          level = 4;
        }
      }
      break;
    case 'U':
      if (starts(text, "Unarchiving ")) {
        if (text.find(" using ") != std::string_view::npos) {
          e.kind = LineKind::kBundleUnpacked;
          level = 2;
        }
      } else if (starts(text, "Unknown area ")) {
        level = 3;
      } else if (starts(text, "Updating configuration file ")) {
        level = 2;
      }
      break;
    case 'S':
      if (starts(text, "Scanning area ") || starts(text, "Sending ")) {
        level = 4;
      } else if (text == "Scanning all areas for messages to export") {
        e.flags |= kRunScanned;
        level = 2;
      } else if (starts(text, "Scanning for ")) {
        level = 3;
      }
      break;
    case 'E':
      if (starts(text, "Exporting message #") && exporting(text, out)) {
        level = 4;
      }
      break;
    case 'P':
      if (starts(text, "Packet header in ") && ends(text, " is too short")) {
        e.kind = LineKind::kPacket;
      } else if (starts(text, "Packing ")) {
        level = 4;
      }
      break;
    case 'R':
      if (starts(text, "Renaming ")) level = 3;
      break;
    case 'O':
      if (starts(text, "Old bad file found in inbound: ")) level = 2;
      break;
    case 'N':
      if (text == "No messages exported") level = 2;
      break;
    default:
      if (ends(text, " messages exported") || text == "1 message exported") {
        level = 2;
      } else if (ends(text, " is not a Type-2 packet")) {
        e.kind = LineKind::kPacket;
      } else {
        toss_totals(text, out);
      }
      break;
  }
  out->proves = crashmail_level(level);
}

}  // namespace

void decode_crashmail_line(LogDecoder* d, std::string_view line,
                           std::string* tag_buffer, DecodedLine* out) {
  // Field by field: a copy of a cleared record waits for its stores.
  out->event = LogEvent();
  out->tag = {};
  out->origin = {};
  out->date = {};
  out->proves = 0;
  const std::string_view t = line_text(line);
  if (t.size() < kStamp || t[1] != ' ' || t[11] != ' ' || t[20] != ' ') {
    return;
  }
  const char* p = t.data() + 2;
  uint32_t seconds;
  if (!read_clock(p + 10, &seconds)) return;
  // Most lines are of the day of the line before.
  if (d->day_number == kNoDay || std::memcmp(d->written, p, 9) != 0) {
    const int day = two_digits(p), month = month_of(p + 3),
              yy = two_digits(p + 7);
    if (day < 0 || p[2] != '-' || month == 0 || p[6] != '-' || yy < 0) return;
    // Two-digit years: 70-99 are 19xx, 00-69 20xx.
    const int year = yy >= 70 ? 1900 + yy : 2000 + yy;
    if (!set_line_day(d, std::string_view(p, 9), year, month, day)) return;
  }
  date_line(*d, seconds, out);
  // The debug lines begin at LOGLEVEL 4 ("Scanning area" there), and tell
  // nothing more.
  if (t[0] == 'D') {
    out->proves = crashmail_level(4);
    return;
  }
  decode_text(t.substr(kStamp), tag_buffer, out);
}

}  // namespace rendo
