// The grammar of Vorn's activity log: which lines count, and into what.
//
// The first character of a line's first word decides its kind ("+" echomail,
// "@" packet, "&" bundle, "#" netmail in, "%" netmail out, "*" run totals,
// "B" begin and "E" end of a run); every other line is ignored. Only Begin
// and End lines name a day, so every other line counts into the store's
// current date. Words are views into the line; only an area tag is copied,
// upper-cased into a buffer that is reused, so that nothing is allocated for
// a line except the entries it adds to the store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/store.h"

namespace rendo {

// What the parser carries from one line to the next. Every log file gets a
// fresh one: nothing of it carries into the next file.
struct LogParser {
  // True while the store's current address is the origin of the last packet.
  bool origin_known = false;
  // What the last totals line said the run did: 0 nothing, 1 toss only,
  // 2 scan only, 3 toss and scan.
  int16_t run_kind = 0;
  // Room for the upper-cased area tag of the line being parsed; kept to
  // reuse its memory.
  std::string tag;
};

// Skips blanks, sets *word to the following run of non-blanks (empty when
// only blanks are left), skips the blanks after it and returns the rest.
std::string_view next_word(std::string_view text, std::string_view* word);

// Counts one line (as read, line feed included when it fitted) into the
// store. An execute time too long to be real is reported on store.console.
void parse_log_line(std::string_view line, LogParser* parser, Store& store);

}  // namespace rendo
