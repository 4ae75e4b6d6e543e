// The echomail areas file: one line per area with its tag and its links.
// It brings in the areas that had no traffic and tells how many systems
// each area's mail goes on to (`dist`).
#pragma once

#include <string_view>

#include "options/options.h"
#include "platform/console.h"
#include "store/store.h"

namespace rendo {

// Reads every file matching options.areas_name, in name order. Returns
// true when at least one file matched (even one that could not be opened).
bool read_areas_files(const Options& options, Store& store, Console& console);

// Reads one areas file into the area table. A file that cannot be opened
// is reported and passed over; an area table still empty afterwards ends
// the program.
void read_areas_file(std::string_view path, Store& store, Console& console);

}  // namespace rendo
