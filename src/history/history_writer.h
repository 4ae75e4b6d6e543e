// Appending the store to the history database, so that a later run can
// report on days whose logs are gone. One run appends one block: an empty
// line, a header record (type 0), then one record per date (type 1),
// address (type 2) and area (type 3), in table order.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "store/store.h"

namespace rendo {

// The whole block for `store`, dated `today`, with text-mode line ends.
std::string format_history_block(const Store& store, const LocalTime& today);

// Appends the block to the history file `name` (created when missing) under
// an exclusive lock, in one write, and has it on disk before returning.
// Returns false when the block could not be stored completely (the file
// cannot be opened, another writer holds it, or a write fails); the caller
// must then keep the logs, which are the only copy of their statistics.
bool write_history(const Store& store, std::string_view name, Console& console);

}  // namespace rendo
