// The command line: switches, the log name as the first argument, the help
// keywords, and the usage and help texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "options/options.h"
#include "platform/console.h"

namespace rendo {

// Fills `options` from the arguments (args[0] is the program's name) and
// applies the default destination: the report file unless -m was given.
// Help and usage end the program by throwing ExitProgram{0}; a first
// argument that matches no file, or a rejected letter of -d, -n, -r or -s
// (after its message and the short usage), ExitProgram{1}. Anything else
// it cannot take is passed over with a message and noted in
// options->command_line_errors.
void parse_command_line(const std::vector<std::string>& args, Options* options,
                        Console& console);

// 1-based position of the first word equal to `word` ignoring ASCII case,
// or -1.
int find_keyword(const std::vector<std::string_view>& table,
                 std::string_view word);

// Prints the short usage (kind 1) or the long help (kind 2), then ends the
// program with `status`.
[[noreturn]] void show_usage(int kind, int status, Console& console);

}  // namespace rendo
