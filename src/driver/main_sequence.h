// The program's one pass: banner, command line, inputs, date normalisation,
// history output, areas file, reports, closing and log deletion.
#pragma once

#include <string>
#include <vector>

#include "logread/log_reader.h"
#include "options/options.h"
#include "platform/console.h"

namespace rendo {

class PendingBlock;

inline constexpr const char* kBuildDate = "Mar 18 1991";

void print_banner(Console& console);

// The last step, once every output is closed: this run's history `block`
// stays and with -k the logs this run read (or passed over as counted
// before) are deleted, and their directories synchronised. Unless -l could
// not store their statistics (`history_failed`), the command line had
// errors, or with -k a log was not read to its end or cannot be deleted:
// then the logs are kept, as their only copy or because a mistyped switch
// may have sent the history elsewhere, the block is taken back, and the run
// ends with status 1. A deletion that fails all the same leaves the block
// and ends the run with status 1. Returns the exit status.
int finish_run(const Options& options, bool history_failed,
               const LogsRead& logs_read, PendingBlock& block,
               Console& console);

// Runs the whole program on `args` (args[0] is the program's name) and
// returns its exit status. All state lives inside the call.
int run_program(const std::vector<std::string>& args, Console& console);

}  // namespace rendo
