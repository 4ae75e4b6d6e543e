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
  // The day of a log read on from where a history counted it to: its lines
  // before its first Begin or End line count into that day, which is found
  // or added when the first of them counts (`day` is -1 until then). Only
  // looked at while `day` is -1.
  std::string carried_day;
  // A Begin or End line of the current file named a day.
  bool day_named = false;

  // Nothing of the origin and the run kind carries into the next file.
  void start_file() {
    origin = -1;
    run_kind = 0;
    day_named = false;
  }
};

// Skips blanks, sets *word to the following run of non-blanks (empty when
// only blanks are left), skips the blanks after it and returns the rest.
std::string_view next_word(std::string_view text, std::string_view* word);

// Counts one line (as read, line feed included when it fitted) into the
// store. New days, an execute time too long to be real and a full table are
// reported on `console`; a full table ends the run.
void parse_log_line(std::string_view line, LogParser* parser, Store& store,
                    Console& console);

}  // namespace rendo
