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
class ReportSink;

inline constexpr const char* kBuildDate = "Mar 18 1991";

void print_banner(Console& console);

// What a run that ends with a status other than 0 takes back, in this
// order, each said on a line of its own: the history `block` it appended,
// then the message parts of `sink` (and its report file not yet in place).
// The logs are kept and will be read again; nothing made from them may
// stay to count or be posted twice.
void take_back_run(PendingBlock& block, ReportSink* sink, Console& console);

// The last step, once every output is closed: this run's history `block`
// and the message parts of `sink` stay, and with -k the logs this run read
// (or passed over as counted before) are deleted and their directories
// synchronised. Unless the history could not be read or stored completely
// (`history_failed`), the command line had errors, or with -k a log was not
// read to its end or the system tells that one cannot be deleted: then the
// logs are kept, as their only copy or because a mistyped switch may have
// sent the history elsewhere, take_back_run, and the run ends with status
// 1. A deletion that fails all the same keeps the block and the messages
// and ends the run with status 1. Returns the exit status.
int finish_run(const Options& options, bool history_failed,
               const LogsRead& logs_read, PendingBlock& block, Console& console,
               ReportSink* sink = nullptr);

// Runs the whole program on `args` (args[0] is the program's name) and
// returns its exit status. All state lives inside the call.
int run_program(const std::vector<std::string>& args, Console& console);

}  // namespace rendo
