// The program's one pass: banner, command line, inputs, date normalisation,
// history output, areas file, reports, closing and log deletion.
#pragma once

#include <string>
#include <vector>

#include "options/options.h"
#include "platform/console.h"

namespace rendo {

inline constexpr const char* kBuildDate = "Mar 18 1991";

void print_banner(Console& console);

// The last step, once every output is closed: with -k the logs this run read
// are deleted, unless -l could not store their statistics (`history_failed`),
// for then the logs are their only copy and the run ends with status 1.
// Returns the exit status.
int finish_run(const Options& options, bool history_failed,
               const std::vector<std::string>& logs_read, Console& console);

// Runs the whole program on `args` (args[0] is the program's name) and
// returns its exit status. All state lives inside the call.
int run_program(const std::vector<std::string>& args, Console& console);

}  // namespace rendo
