#include "driver/main_sequence.h"

#include "areas/areas_file.h"
#include "driver/options.h"
#include "logread/log_reader.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "store/store.h"

namespace rendo {

namespace {

// Everything one run owns; destroyed (files closed) when the run ends, also
// when a fatal failure unwinds.
struct Program {
  explicit Program(Console& console) : console(console), store(console) {}

  Console& console;
  Options options;
  Store store;
  // The logs this run read, for -k: exactly these are deleted.
  std::vector<std::string> logs_read;
  // Counts the areas-file searches that found a file; without one the Zero
  // Traffic report knows only the areas that had traffic.
  int16_t areas_read = 0;
};

void delete_read_logs(Program& p) {
  for (const std::string& path : p.logs_read) {
    p.console.print("deleting log file %s\n", to_lower(path).c_str());
    delete_file(path);
  }
}

int run_phases(Program& p, const std::vector<std::string>& args) {
  parse_command_line(args, &p.options, p.console);
  Options& o = p.options;
  if (o.report_to_file == 0 && o.message_mode == 0) o.report_to_file = 1;

  // With -i and no log named, the history stands alone.
  if (o.history_in == 0 || o.log_named != 0) {
    read_logs(o, p.store, p.console, &p.logs_read);
  }

  normalise_dates(p.store);

  // Only these two reports need the areas without traffic and the links.
  if (o.report_runtime != 0 || o.report_zero != 0) {
    if (read_areas_files(o, p.store, p.console)) ++p.areas_read;
  }

  if (p.store.dates.count() == 0) p.console.print("No log data found!\n");

  if (o.delete_logs != 0) delete_read_logs(p);
  return 0;
}

}  // namespace

void print_banner(Console& console) {
  console.print("%s of %s -- written by the Rendo authors\n", kVersionText,
                kBuildDate);
  console.print(" [report design by the Rendo authors]\n\n");
}

int run_program(const std::vector<std::string>& args, Console& console) {
  print_banner(console);
  int status;
  try {
    Program program(console);
    status = run_phases(program, args);
  } catch (const ExitProgram& exit) {
    status = exit.status;
  }
  console.flush();
  return status;
}

}  // namespace rendo
