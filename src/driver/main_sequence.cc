#include "driver/main_sequence.h"

#include "areas/areas_file.h"
#include "driver/command_line.h"
#include "history/history_reader.h"
#include "history/history_writer.h"
#include "logread/log_reader.h"
#include "options/options.h"
#include "output/sink.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "reports/report_driver.h"
#include "store/store.h"

namespace rendo {

namespace {

// Every log -k would delete can be deleted, as far as the system can tell
// beforehand; else, having said which cannot, none is, and the run fails.
bool can_delete_logs(const std::vector<std::string>& paths, Console& console) {
  bool all = true;
  for (const std::string& path : paths) {
    if (!can_delete_file(path)) {
      console.print("log file %s cannot be deleted: not deleting log files\n",
                    shown_name(path).c_str());
      all = false;
    }
  }
  return all;
}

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
  LogsRead logs_read;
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
    // The logs the history appended to counted already are passed over,
    // as those of the histories read.
    if (o.history_out) {
      read_history_ledger(p.store, o.history_out_name, p.console);
    }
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
               const LogsRead& logs_read, PendingBlock& block, Console& console,
               ReportSink* sink) {
  const bool deleting = options.delete_logs && !logs_read.paths.empty();
  // With -k a log whose end was not read must stay: what follows its
  // end-of-file mark was never counted.
  if (history_failed || options.command_line_errors ||
      (deleting && logs_read.cut_short)) {
    take_back_run(block, sink, console);
    if (!history_failed && deleting) {
      if (options.command_line_errors) {
        console.print("not deleting log files: the command line had errors\n");
      }
      if (logs_read.cut_short) {
        console.print(
            "not deleting log files: a log was not read to its end\n");
      }
    }
    return 1;
  }
  if (deleting && !can_delete_logs(logs_read.paths, console)) {
    take_back_run(block, sink, console);
    return 1;
  }
  // The block stays from here on; an interrupt waits until the logs it
  // counts are gone, so that none is left behind to be counted again.
  InterruptHold hold;
  if (!block.keep(console)) {
    take_back_run(block, sink, console);
    return 1;
  }
  int status = 0;
  if (deleting) {
    for (const std::string& path : logs_read.paths) {
      console.print("deleting log file %s\n", shown_name(path).c_str());
      // The block stays: the ledger keeps the next run from counting a log
      // that stayed once more.
      if (!delete_file(path)) {
        console.print("cannot delete log file %s\n", shown_name(path).c_str());
        status = 1;
      }
    }
    // Else a power failure could bring a log back beside the block that
    // counted it (which the ledger would then pass over, but not delete).
    sync_directories(logs_read.paths);
  }
  // Before the hold ends: an interrupt that waited must not take them.
  if (sink != nullptr) sink->keep_messages();
  return status;
}

void print_banner(Console& console) {
  console.print("%s of %s -- written by the Rendo authors\n", kVersionText,
                kBuildDate);
  console.print(" [report design by the Rendo authors]\n\n");
}

int run_program(const std::vector<std::string>& args, Console& console) {
  // A console that went away (a pipe into head) leaves the run to finish;
  // a file beyond the size limit is a write error, which the run handles.
  ignore_write_signals();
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
