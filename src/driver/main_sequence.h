// The program's one pass: banner, command line, inputs, date normalisation,
// history output, areas file, reports, closing and log deletion.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"

namespace rendo {

inline constexpr const char* kBuildDate = "Mar 18 1991";

void print_banner(Console& console);

// Runs the whole program on `args` (args[0] is the program's name) and
// returns its exit status. All state lives inside the call.
int run_program(const std::vector<std::string>& args, Console& console);

}  // namespace rendo
