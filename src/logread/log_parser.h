// The grammar of Vorn's activity log: which lines count, and into what.
//
// The first character of a line's first word decides its kind ("+" echomail,
// "@" packet, "&" bundle, "#" netmail in, "%" netmail out, "*" run totals,
// "B" begin and "E" end of a run); every other line is ignored. Only Begin
// and End lines name a day, so every other line counts into the day the
// parser last met. Words are views into the line; only an area tag is copied,
// upper-cased into a buffer that is reused, so that nothing is allocated for
// a line except the entries it adds to the store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logread/log_format.h"
#include "platform/console.h"
#include "store/store.h"

namespace rendo {

// What the parser carries from one line to the next.
struct LogParser {
  // The day the lines that name none count into: that of the last Begin or
  // End line, or before any, of the history's last date record. It carries
  // from file to file; -1 while no day is known, and such lines are passed
  // over.
  int day = -1;
  // The node index of the origin of the last packet; -1 while it is not
  // known, when echomail counts for "local/unk" and netmail for no address.
  int origin = -1;
  // What the last totals line said the run did: 0 nothing, 1 toss only,
  // 2 scan only, 3 toss and scan.
  int16_t run_kind = 0;
  // Room for the upper-cased area tag of the line being parsed; kept to
  // reuse its memory.
  std::string tag;
  // How the current file's lines are decoded.
  LogDecoder decoder;
  // When the current run of a log whose lines carry their time began, in
  // seconds from 1970 (line_moment); -1 while no run is known to be open.
  int64_t run_start = -1;
  // What the current file's lines proved of it (DecodedLine::proves), and
  // the days it counted into (a flag per store index): they get what the
  // file told once it is read.
  uint32_t proves = 0;
  std::vector<bool> counted_days;
  // The store index and the day number of the last dated line's day.
  int dated_day = -1;
  int32_t dated_number = 0;
  // The day of a log read on from where a history counted it to: its lines
  // before its first Begin or End line count into that day, which is found
  // or added when the first of them counts (`day` is -1 until then). Only
  // looked at while `day` is -1.
  std::string carried_day;
  // A Begin or End line of the current file named a day.
  bool day_named = false;

  // Nothing of the origin and the run carries into the next file.
  void start_file() {
    origin = -1;
    run_kind = 0;
    run_start = -1;
    proves = 0;
    counted_days.clear();
    day_named = false;
  }
  void count_into(int day_index) {
    if (day_index < 0) return;
    const size_t i = static_cast<size_t>(day_index);
    if (counted_days.size() <= i) counted_days.resize(i + 1);
    counted_days[i] = true;
  }
};

// Adds what the current file of `parser` told to every day it counted
// into; once it has been read.
void note_what_file_told(const LogParser& parser, Store& store);

// Skips blanks, sets *word to the following run of non-blanks (empty when
// only blanks are left), skips the blanks after it and returns the rest.
std::string_view next_word(std::string_view text, std::string_view* word);

// Counts one line (as read, line feed included when it fitted) into the
// store. New days, an execute time too long to be real and a full table are
// reported on `console`; a full table ends the run.
void parse_log_line(std::string_view line, LogParser* parser, Store& store,
                    Console& console);

}  // namespace rendo
