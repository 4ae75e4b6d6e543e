// binkd's log: "<mark> DD Mon HH:MM:SS [pid] <text>", without a year. Of
// its lines the files received and the sessions done count: binkd knows
// the bytes of every bundle and packet and the link it came from, which a
// tosser's log does not tell.
#include <cstring>

#include "logread/log_format.h"
#include "platform/ascii.h"
#include "store/fido_address.h"

namespace rendo {

namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
         (c >= 'A' && c <= 'F');
}

// A bundle's name: eight hex digits, then the day of the week of the
// ARCmail convention and a digit or letter ("69b36d48.su0"); a packet's
// ends in .pkt. Any other file is no mail.
uint32_t file_kind(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return 0;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = ascii_lower(c);
  if (ext == "pkt") return kPacketFile;
  if (dot != 8 || ext.size() != 3) return 0;
  for (size_t i = 0; i < 8; ++i) {
    if (!is_hex(name[i])) return 0;
  }
  static const char* const kDays[] = {"mo", "tu", "we", "th", "fr", "sa", "su"};
  bool day = false;
  for (const char* d : kDays) day = day || ext.compare(0, 2, d) == 0;
  const char last = ext[2];
  const bool alnum =
      (last >= '0' && last <= '9') || (last >= 'a' && last <= 'z');
  return day && alnum ? kBundleFile : 0;
}

// "rcvd: <name> (<bytes>, <cps> CPS, <z:n/f>@<domain>)"
void received(std::string_view text, DecodedLine* out) {
  size_t pos = std::strlen("rcvd: ");
  const size_t open = text.find(" (", pos);
  if (open == std::string_view::npos) return;
  const std::string_view name = text.substr(pos, open - pos);
  pos = open + 2;
  uint32_t bytes;
  if (!read_number(text, &pos, &bytes) || !take(text, &pos, ", ")) return;
  const size_t cps = text.find(" CPS, ", pos);
  if (cps == std::string_view::npos) return;
  pos = cps + std::strlen(" CPS, ");
  if (text.empty() || text.back() != ')') return;
  const std::string_view address = text.substr(pos, text.size() - 1 - pos);
  const uint32_t kind = file_kind(name);
  if (!is_fido_address(address) || kind == 0) return;
  out->event.kind = LineKind::kReceived;
  out->event.n[0] = bytes;
  out->event.n[1] = kind;
  out->tag = link_address(address);
}

// "done (from <addr>@<domain>, OK, S/R: ...)" or "done (to ...)"
void session_done(std::string_view text, DecodedLine* out) {
  size_t pos = std::strlen("done (");
  if (!take(text, &pos, "from ") && !take(text, &pos, "to ")) return;
  const size_t comma = text.find(',', pos);
  if (comma == std::string_view::npos) return;
  const std::string_view address = text.substr(pos, comma - pos);
  if (!is_fido_address(address)) return;
  out->event.kind = LineKind::kSession;
  out->tag = link_address(address);
}

}  // namespace

void decode_binkd_line(LogDecoder* d, std::string_view line, DecodedLine* out) {
  *out = DecodedLine();
  const std::string_view t = line_text(line);
  if (t.size() < 20 || t[1] != ' ' || t[4] != ' ' || t[8] != ' ' ||
      t[17] != ' ' || t[18] != '[') {
    return;
  }
  const char* p = t.data() + 2;
  uint32_t seconds;
  const int day = two_digits(p), month = month_of(p + 3);
  if (day < 0 || month == 0 || !read_clock(p + 7, &seconds)) return;
  size_t pos = 19;
  uint32_t pid;
  if (!read_number(t, &pos, &pid) || !take(t, &pos, "] ")) return;
  // No year: the log's last change tells it, and a month after that
  // month's was of the year before.
  const int year = month > d->month ? d->year - 1 : d->year;
  if (!set_line_day(d, std::string_view(p, 6), year, month, day)) return;
  date_line(*d, seconds, out);
  const std::string_view text = t.substr(pos);
  if (text.substr(0, 6) == "rcvd: ") {
    received(text, out);
  } else if (text.substr(0, 6) == "done (") {
    session_done(text, out);
  }
}

}  // namespace rendo
