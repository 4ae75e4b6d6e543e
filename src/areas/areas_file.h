// The echomail areas file: one line per area with its tag and its links.
// It brings in the areas that had no traffic and tells how many systems
// each area's mail goes on to (`dist`).
#pragma once

#include <string_view>

#include "platform/console.h"
#include "store/store.h"

namespace rendo {

// Reads every file matching `pattern` (-a), in name order. Returns true
// when at least one file matched (even one that could not be opened). With
// none, the message names `log_name`, where the areas then come from.
bool read_areas_files(std::string_view pattern, std::string_view log_name,
                      Store& store, Console& console);

// Reads one areas file into the area table. A file that cannot be opened
// is reported and passed over; an area table still empty afterwards ends
// the program.
void read_areas_file(std::string_view path, Store& store, Console& console);

}  // namespace rendo
