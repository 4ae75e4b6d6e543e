// The formats of the logs Rendo reads: Vorn's, the tossers CrashMail's and
// hpt's, and the mailer binkd's. A log's first non-empty line tells its
// format; each format decodes its lines into the events of log_event.h, to
// be counted as Vorn's are; and what a log's lines show (CrashMail's level,
// say) tells which figures its days have.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "logread/log_event.h"
#include "options/options.h"
#include "store/counters.h"

namespace rendo {

inline constexpr int32_t kNoDay = INT32_MIN;

// How one log's lines are decoded: its format and what its lines leave
// out. Each reading thread decodes with a copy of its own.
struct LogDecoder {
  LogFormat format = LogFormat::kVorn;
  // binkd writes no year: a line is of the year the log was last written
  // in, `year`, unless its month comes after that month, `month` (1-12):
  // then of the year before.
  int year = 1970;
  int month = 12;
  // hpt names the day only in the header line of a run: the day its lines
  // count into (kNoDay before any header), and the time of the line before,
  // so that the clock going back past midnight moves on a day.
  int32_t hpt_day = kNoDay;
  uint32_t hpt_last_seconds = 0;
  bool hpt_tossing = false;  // the run tosses: its area lines are inbound

  // The day of the last dated line: as the line wrote it (CrashMail's
  // "13-Mar-26", binkd's "13 Mar"), its number and its "YYYY-MM-DD", which
  // DecodedLine::date shows.
  char written[9] = {};
  int32_t day_number = kNoDay;
  char date_text[11] = {};
};

// The format of a log whose first non-empty line (its line end may follow)
// is `line`: CrashMail's "<c> DD-Mon-YY HH:MM:SS ", hpt's "----------  Www
// DD Mon YYYY, hpt/", binkd's "<mark> DD Mon HH:MM:SS [pid] "; any other
// line is Vorn's, as is a log with none.
LogFormat detect_log_format(std::string_view line);

// A decoder for `format`; binkd's year is that of `modified`, a local time
// (year and month), when known.
LogDecoder make_decoder(LogFormat format, int modified_year,
                        int modified_month);

// Decodes one piece of a line (as the reading loop cuts it) of the
// decoder's format. *tag_buffer holds an upper-cased area tag; it only
// grows. Inline for Vorn's, whose logs are read most.
void decode_other_line(LogDecoder* decoder, std::string_view line,
                       std::string* tag_buffer, DecodedLine* out);
inline void decode_line(LogDecoder* decoder, std::string_view line,
                        std::string* tag_buffer, DecodedLine* out) {
  if (decoder->format == LogFormat::kVorn) [[likely]] {
    decode_log_line(line, tag_buffer, out);
  } else {
    decode_other_line(decoder, line, tag_buffer, out);
  }
}

// Whether each line of `format` decodes on its own, so that its logs can be
// read in chunks: not hpt's, whose day is its run's header's.
bool decodes_alone(LogFormat format);

// What an hpt line proves its log holds (hpt's LogLevels choose): the
// lines of its runs' start and end, of the mail it unpacked and packed,
// and of its summaries after a toss.
inline constexpr uint32_t kHptRunLines = 1;
inline constexpr uint32_t kHptMailLines = 2;
inline constexpr uint32_t kHptSummaryLines = 4;
// A CrashMail line proves that its log's LOGLEVEL is at least the line's
// level n: bits 0 to n - 1.
inline constexpr uint32_t crashmail_level(int n) {
  return (uint32_t{1} << n) - 1;
}

// What a log of `format` told, for every day it counted into, when its
// lines proved `proves` (the OR of their DecodedLine::proves).
Told told_by(LogFormat format, uint32_t proves);

// The decoders of each format (decode_line chooses).
void decode_crashmail_line(LogDecoder* decoder, std::string_view line,
                           std::string* tag_buffer, DecodedLine* out);
void decode_hpt_line(LogDecoder* decoder, std::string_view line,
                     std::string* tag_buffer, DecodedLine* out);
void decode_binkd_line(LogDecoder* decoder, std::string_view line,
                       DecodedLine* out);

// For the decoders: what DD, Mon, YY and HH:MM:SS read as. The month of
// three letters as English writes it ("Mar"), 1-12, or 0.
int month_of(const char* three);
// Two decimal digits, or -1.
inline int two_digits(const char* p) {
  const unsigned a = static_cast<unsigned char>(p[0]) - '0';
  const unsigned b = static_cast<unsigned char>(p[1]) - '0';
  return a <= 9 && b <= 9 ? static_cast<int>(a * 10 + b) : -1;
}
// "HH:MM:SS" at p, into seconds of the day; false unless it reads so.
inline bool read_clock(const char* p, uint32_t* seconds) {
  const int h = two_digits(p), m = two_digits(p + 3), s = two_digits(p + 6);
  if (h < 0 || m < 0 || s < 0 || p[2] != ':' || p[5] != ':' || h > 23 ||
      m > 59 || s > 60) {
    return false;
  }
  *seconds = static_cast<uint32_t>((h * 60 + m) * 60 + s);
  return true;
}
// Makes the day `year`-`month`-`day` the decoder's; false for no real day.
bool set_day(LogDecoder* d, int year, int month, int day);
// The same for a line that wrote the day as `written` (up to 9 bytes):
// nothing to do when the line before wrote it so too.
bool set_line_day(LogDecoder* d, std::string_view written, int year, int month,
                  int day);
// Marks `out` as dated on the decoder's day at `seconds`.
void date_line(const LogDecoder& d, uint32_t seconds, DecodedLine* out);
// Decimal digits at *pos (at least one), modulo 2^32; *pos moves past them.
bool read_number(std::string_view text, size_t* pos, uint32_t* value);
// `literal` exactly at *pos; *pos moves past it.
inline bool take(std::string_view text, size_t* pos, std::string_view literal) {
  if (text.substr(*pos, literal.size()) != literal) return false;
  *pos += literal.size();
  return true;
}
// The text of a line: without its line end.
inline std::string_view line_text(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return line;
}

}  // namespace rendo
