/*
 * Recognizes which program wrote a log from the layout of one line, hands lines to that program's
 * decoder, and works out which statistics such a log can tell. detect_log_format picks the format,
 * make_decoder puts it into the state that runs from line to line, and decode_other_line switches
 * on it. set_day and set_line_day keep the current day in that state, and date_line stamps it onto
 * a decoded line, so it comes after them.
 */
#include "logread/log_format.h"

#include <cstdio>
#include <cstring>

#include "logread/log_parser.h"
#include "platform/clock.h"

namespace rendo {

namespace {

constexpr const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr const char kWeekdays[] = "MonTueWedThuFriSatSun";

// Steps by whole names, so a match across two of them, such as "onT", does not count. Reads three
// characters, which the caller must have checked for.
bool is_weekday(const char* three) {
  for (size_t i = 0; i + 3 <= sizeof kWeekdays - 1; i += 3) {
    if (std::memcmp(three, kWeekdays + i, 3) == 0) return true;
  }
  return false;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "DD-Mon-YY HH:MM:SS " after CrashMail's category and its blank.
bool crashmail_stamp(std::string_view t) {
  // 21 is the whole stamp: mark, blank, 9 of date, blank, 8 of time, blank. The later reads by
  // index rest on this check. strchr also finds the terminating NUL of its set, hence the separate
  // test for '\0'.
  if (t.size() < 21 || !std::strchr("-%=!/D+^?", t[0]) || t[0] == '\0' ||
      t[1] != ' ') {
    return false;
  }
  const char* p = t.data() + 2;
  uint32_t seconds;
  return two_digits(p) >= 0 && p[2] == '-' && month_of(p + 3) != 0 &&
         p[6] == '-' && two_digits(p + 7) >= 0 && p[9] == ' ' &&
         read_clock(p + 10, &seconds) && p[18] == ' ';
}

// "----------  Www DD Mon YYYY, hpt/"
bool hpt_header(std::string_view t) {
  // 12 characters of dashes and blanks, 15 of date and 6 of ", hpt/" make 33; the last part
  // therefore starts at 27.
  if (t.size() < 33 || t.substr(0, 12) != "----------  ") return false;
  const char* p = t.data() + 12;
  return is_weekday(p) && p[3] == ' ' && two_digits(p + 4) >= 0 &&
         p[6] == ' ' && month_of(p + 7) != 0 && p[10] == ' ' &&
         two_digits(p + 11) >= 0 && two_digits(p + 13) >= 0 &&
         t.substr(27, 6) == ", hpt/";
}

// "<mark> DD Mon HH:MM:SS [pid] "
bool binkd_stamp(std::string_view t) {
  if (t.size() < 21 || !std::strchr(" +-!?", t[0]) || t[0] == '\0' ||
      t[1] != ' ') {
    return false;
  }
  const char* p = t.data() + 2;
  uint32_t seconds;
  if (two_digits(p) < 0 || p[2] != ' ' || month_of(p + 3) == 0 || p[6] != ' ' ||
      !read_clock(p + 7, &seconds) || p[15] != ' ' || p[16] != '[') {
    return false;
  }
  // The bracket is p[16], at 18 in t, so the number starts at 19.
  size_t pos = 19;
  uint32_t pid;
  return read_number(t, &pos, &pid) && take(t, &pos, "] ");
}

}  // namespace

// Months count from 1, so 0 is free to mean no match: "Mar" is found at offset 6, with m = 2, and
// gives 3. Case matters, and three characters must be readable.
int month_of(const char* three) {
  for (int m = 0; m < 12; ++m) {
    if (std::memcmp(three, kMonths + 3 * m, 3) == 0) return m + 1;
  }
  return 0;
}

// Moves *pos past the digits and sets *value only when there is at least one digit; otherwise both
// stay as they were. Values beyond 32 bits wrap: 4294967297 reads as 1.
bool read_number(std::string_view text, size_t* pos, uint32_t* value) {
  size_t i = *pos;
  uint32_t v = 0;
  while (i < text.size() && is_digit(text[i])) {
    v = v * 10u + static_cast<uint32_t>(text[i] - '0');
    ++i;
  }
  if (i == *pos) return false;
  *pos = i;
  *value = v;
  return true;
}

bool set_day(LogDecoder* d, int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 ||
      year > 9999) {
    return false;
  }
  // Converting to a day number and back exposes dates that do not exist: 31 April comes back as 1
  // May and is refused. Nothing in *d has changed by then, so a refused date leaves the earlier
  // day current.
  const int32_t number = days_from_civil(year, month, day);
  int y, m, dd;
  civil_from_days(number, &y, &m, &dd);
  if (m != month || dd != day) return false;  // the 31st of a short month
  // The remembered text belonged to the old day; left in place, set_line_day could take it for the
  // new one.
  std::memset(d->written, 0, sizeof d->written);
  d->day_number = number;
  std::snprintf(d->date_text, sizeof d->date_text, "%04d-%02d-%02d", year,
                month, day);
  return true;
}

// Lines of one day repeat its text, so a text equal to the remembered one skips the conversion,
// and year, month and day are then not looked at. An empty text never matches and is converted
// each time.
bool set_line_day(LogDecoder* d, std::string_view written, int year, int month,
                  int day) {
  written = written.substr(0, sizeof d->written);
  // A shorter text must also end where the remembered one ends, or "1" would match a remembered
  // "12".
  const bool same =
      d->day_number != kNoDay && !written.empty() &&
      std::memcmp(d->written, written.data(), written.size()) == 0 &&
      (written.size() == sizeof d->written ||
       d->written[written.size()] == '\0');
  if (same) return true;
  if (!set_day(d, year, month, day)) return false;
  // set_day has just zeroed the array, so a shorter text is followed by the '\0' that the
  // comparison looks for.
  std::memcpy(d->written, written.data(), written.size());
  return true;
}

void date_line(const LogDecoder& d, uint32_t seconds, DecodedLine* out) {
  out->event.flags |= kDated;
  out->day_number = d.day_number;
  out->seconds = seconds;
  // A view into the decoder, not a copy: it holds only until the next set_day and while the
  // decoder lives. Years up to 9999 keep the text at 10 characters.
  out->date = std::string_view(d.date_text, 10);
}

// No line fits two of the layouts: after the day number one stamp has '-' and the other a blank,
// and the header's second character is a dash where both stamps need a blank. Whatever fits none
// is taken as Vorn's.
LogFormat detect_log_format(std::string_view line) {
  line = line_text(line);
  if (crashmail_stamp(line)) return LogFormat::kCrashMail;
  if (hpt_header(line)) return LogFormat::kHpt;
  if (binkd_stamp(line)) return LogFormat::kBinkd;
  return LogFormat::kVorn;
}

LogDecoder make_decoder(LogFormat format, int modified_year,
                        int modified_month) {
  LogDecoder d;
  d.format = format;
  // With a year of 0 or less the month is ignored too, and both keep the decoder's defaults.
  if (modified_year > 0) {
    d.year = modified_year;
    d.month = modified_month;
  }
  return d;
}

void decode_other_line(LogDecoder* decoder, std::string_view line,
                       std::string* tag_buffer, DecodedLine* out) {
  switch (decoder->format) {
    case LogFormat::kVorn:
      decode_log_line(line, tag_buffer, out);
      return;
    case LogFormat::kCrashMail:
      decode_crashmail_line(decoder, line, tag_buffer, out);
      return;
    case LogFormat::kHpt:
      decode_hpt_line(decoder, line, tag_buffer, out);
      return;
    case LogFormat::kBinkd:
      decode_binkd_line(decoder, line, out);
      return;
  }
}

bool decodes_alone(LogFormat format) { return format != LogFormat::kHpt; }

Told told_by(LogFormat format, uint32_t proves) {
  using D = DayCounters;
  using N = NodeCounters;
  using A = AreaCounters;
  constexpr uint32_t times = kDayBit<&D::first_time> | kDayBit<&D::last_time>;
  constexpr uint32_t runs = kDayBit<&D::runs> | kDayBit<&D::run_time> |
                            kDayBit<&D::toss_time> | kDayBit<&D::scan_time> |
                            kDayBit<&D::toss_scan_time>;
  Told told;
  switch (format) {
    case LogFormat::kVorn:
      return kVornTold;
    case LogFormat::kCrashMail: {
      // A log's level is the highest its lines show (NOTES.md of the
      // CrashMail example lists the first level of each line).
      told.kinds = kCrashMailLogs;
      told.day = times | kDayBit<&D::echo_sent> | kDayBit<&D::dupes> |
                 kDayBit<&D::packets>;
      told.node = kNodeBit<&N::packets>;
      // Compared with the whole mask, so that every bit of the level must be present; a bare &
      // would accept any one of them.
      if ((proves & crashmail_level(2)) == crashmail_level(2)) {
        told.day |= runs | kDayBit<&D::bundles>;
      }
      if ((proves & crashmail_level(3)) == crashmail_level(3)) {
        told.day |= kDayBit<&D::echo_in> | kDayBit<&D::net_in>;
        told.area = kAreaBit<&A::echo_in> | kAreaBit<&A::dupes>;
      }
      if ((proves & crashmail_level(4)) == crashmail_level(4)) {
        told.day |= kDayBit<&D::net_out>;
        told.node |= kNodeBit<&N::dupes>;
      }
      return told;
    }
    case LogFormat::kHpt:
      told.kinds = kHptLogs;
      told.day = times;
      // Without proof of any of these lines, a log tells only the first and last times.
      if (proves & kHptRunLines) told.day |= runs;
      if (proves & kHptMailLines) {
        told.day |=
            kDayBit<&D::bundles> | kDayBit<&D::packets> | kDayBit<&D::net_out>;
        told.node = kNodeBit<&N::packets>;
      }
      if (proves & kHptSummaryLines) {
        told.day |= kDayBit<&D::echo_in> | kDayBit<&D::echo_sent> |
                    kDayBit<&D::dupes> | kDayBit<&D::net_in>;
        told.area = kAreaBit<&A::echo_in>;
      }
      return told;
    case LogFormat::kBinkd:
      told.kinds = kBinkdLogs;
      // The fields in the full list but not in the shorter one. The times are joined after the
      // subtraction, so they stay whichever list names them.
      told.day =
          times | (all_field_bits(kAllDayFields) & ~all_field_bits(kDayFields));
      told.node = all_field_bits(kAllNodeFields) & ~all_field_bits(kNodeFields);
      return told;
  }
  return told;
}

}  // namespace rendo
