#include "driver/main_sequence.h"

#include "areas/areas_file.h"
#include "driver/command_line.h"
#include "history/history_reader.h"
#include "history/history_writer.h"
#include "logread/log_reader.h"
#include "options/options.h"
#include "output/sink.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "reports/report_driver.h"
#include "store/store.h"

namespace rendo {

namespace {

// Everything one run owns; destroyed (files closed) when the run ends, also
// when a fatal failure ends it.
struct Program {
  explicit Program(Console& console)
      : console(console),
        sink(options, console),
        reporting{options, store, sink, console} {}

  Console& console;
  Options options;
  Store store;
  // Its destructor closes an open report file and message part as they are
  // when a fatal failure ends the run.
  ReportSink sink;
  Reporting reporting;
  // The logs this run read, for -k: exactly these are deleted.
  std::vector<std::string> logs_read;
  // The files -i read, which -l must not append to.
  std::vector<FileIdentity> history_read;
  // A history file -i found could not be read, or -l could not store this
  // run's block completely.
  bool history_failed = false;
  // This run's block, held until the run's outcome is known.
  PendingBlock history_block;
};

int run_phases(Program& p, const std::vector<std::string>& args) {
  parse_command_line(args, &p.options, p.console);
  const Options& o = p.options;

  // The day that log lines naming none count into: the history's last.
  int day = -1;
  if (o.history_in) {
    int unread = 0;
    day = read_history_files(p.store, o.history_in_name, p.console,
                             &p.history_read, &unread);
    // The reports and a block would lack its days: the logs must stay.
    if (unread > 0) p.history_failed = true;
  }
  // With -i and no log named, the history stands alone.
  if (!o.history_in || o.log_named) {
    read_logs(o, day, p.store, p.console, &p.logs_read);
  }

  normalise_dates(p.store);
  if (o.history_out &&
      (history_was_read(o.history_out_name, p.history_read, p.console) ||
       !write_history(p.store, o.history_out_name, p.console,
                      &p.history_block))) {
    p.history_failed = true;
  }

  // Only these two reports need the areas without traffic and the links.
  // Without an areas file the Zero Traffic report knows only the areas that
  // had traffic, and says so.
  if (o.report_runtime || o.report_zero) {
    if (read_areas_files(o.areas_name, o.log_name, p.store, p.console)) {
      ++p.reporting.areas_read;
    }
  }

  if (p.store.dates.count() > 0) {
    run_reports(p.reporting);
  } else {
    p.console.print("No log data found!\n");
  }

  p.sink.message_close_part();
  p.sink.close_report_file();
  // Output that could not be written is a failed run, and the logs it came
  // from stay.
  if (p.sink.write_failed()) return 1;

  return finish_run(o, p.history_failed, p.logs_read, p.history_block,
                    p.console, &p.sink);
}

}  // namespace

void take_back_run(PendingBlock& block, ReportSink* sink, Console& console) {
  block.take_back(console);
  if (sink != nullptr) sink->take_back();
}

int finish_run(const Options& options, bool history_failed,
               const std::vector<std::string>& logs_read, PendingBlock& block,
               Console& console, ReportSink* sink) {
  if (history_failed || options.command_line_errors) {
    take_back_run(block, sink, console);
    if (!history_failed && options.delete_logs && !logs_read.empty()) {
      console.print("not deleting log files: the command line had errors\n");
    }
    return 1;
  }
  // The block stays from here on; an interrupt waits until the logs it
  // counts are gone, so that none is left behind to be counted again.
  InterruptHold hold;
  if (!block.keep(console)) {
    take_back_run(block, sink, console);
    return 1;
  }
  if (options.delete_logs) {
    for (const std::string& path : logs_read) {
      console.print("deleting log file %s\n", to_lower(path).c_str());
      delete_file(path);
    }
  }
  // Before the hold ends: an interrupt that waited must not take them.
  if (sink != nullptr) sink->keep_messages();
  return 0;
}

void print_banner(Console& console) {
  console.print("%s of %s -- written by the Rendo authors\n", kVersionText,
                kBuildDate);
  console.print(" [report design by the Rendo authors]\n\n");
}

int run_program(const std::vector<std::string>& args, Console& console) {
  print_banner(console);
  int status;
  {
    Program program(console);
    try {
      status = run_phases(program, args);
    } catch (const ExitProgram& exit) {
      status = exit.status;
    }
    // However the run failed, its logs stay, so the block that counts them
    // and the messages that post them must go.
    if (status != 0) {
      take_back_run(program.history_block, &program.sink, console);
    }
  }
  console.flush();
  return status;
}

}  // namespace rendo
