#include "chart/chart_program.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <new>

#include "chart/chart_data.h"
#include "chart/chart_options.h"
#include "chart/page.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/interrupt.h"

namespace rendo {

namespace {

// Creates a new file beside `target` that no one else has, for `made` to
// remove on an interrupt; nullptr when none can be made. Its name holds a
// number drawn from the clock, so that neither another run writing the
// same chart nor the files of runs killed outright (which nothing can
// remove) stand in the way.
std::FILE* create_beside(const std::string& target, InterruptRemoval& made) {
  uint64_t seed = static_cast<uint64_t>(
      std::chrono::system_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < 100; ++attempt) {
    // SplitMix64: clock readings close together give names far apart.
    seed += 0x9E3779B97F4A7C15u;
    uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    const std::string name = format("%s.%08x.tmp", target.c_str(),
                                    static_cast<unsigned>(z & 0xFFFFFFFFu));
    if (std::FILE* file = made.create(name)) return file;
    // Made impossible by something else than a file of that name: no other
    // name does better.
    if (!file_identity(name)) return nullptr;
  }
  return nullptr;
}

const char* what_is_written(OutputKind kind) {
  switch (kind) {
    case OutputKind::kHtml:
      return "chart page";
    case OutputKind::kSvg:
      return "chart";
    case OutputKind::kCsv:
      return "daily numbers";
  }
  return "chart";
}

std::string range_end(DayNumber day, bool open, const char* otherwise) {
  return open ? otherwise : day_text(day);
}

int run(const std::vector<std::string>& args, Console& console) {
  ChartOptions o;
  parse_chart_command_line(args, &o, console);
  const ChartData data = read_chart_data(o.history_name, o.range, console);
  for (const std::string& date : data.odd_dates) {
    console.print("date %s is not a calendar day: not charted\n", date.c_str());
  }
  if (data.days.empty()) {
    // fail does not return, so the message with the range is reached just when there were records
    // but none of them within -b and -e.
    if (data.days_outside == 0) console.fail("No history data found!\n");
    console.fail("No history data found from %s to %s!\n",
                 range_end(o.range.first, o.range.first == DayRange::kOpenStart,
                           "the first day")
                     .c_str(),
                 range_end(o.range.last, o.range.last == DayRange::kOpenEnd,
                           "the last day")
                     .c_str());
  }
  PageSettings settings;
  settings.title = o.title;
  settings.top = o.top;
  std::string content;
  switch (o.output) {
    case OutputKind::kHtml:
      content = html_page(data, settings);
      break;
    case OutputKind::kSvg:
      content = svg_file(data, settings, o.chart);
      break;
    case OutputKind::kCsv:
      content = csv_file(data, std::string(kTextLineEnd).c_str());
      break;
  }
  console.print("writing %s to file %s\n", what_is_written(o.output),
                o.output_name.c_str());
  write_whole_file(o.output_name, content, console);
  return 0;
}

}  // namespace

void write_whole_file(std::string_view path, std::string_view content,
                      Console& console) {
  const std::string target = resolve_path(path);
  // From its making until it has taken the target's place, an interrupt
  // (SIGINT, SIGTERM, SIGHUP; Ctrl-C and the like on Windows) removes the
  // new file before it ends the run.
  InterruptRemoval made;
  std::FILE* file = create_beside(target, made);
  if (file == nullptr) {
    console.fail("cannot open chart file (%.*s) for output\n",
                 static_cast<int>(path.size()), path.data());
  }
  const std::string temporary = made.paths().back();
  bool ok =
      std::fwrite(content.data(), 1, content.size(), file) == content.size() &&
      std::fflush(file) == 0 && sync_stream(file);
  ok = std::fclose(file) == 0 && ok;
  if (!ok || !made.rename_over(temporary, target)) {
    made.remove(temporary);
    console.fail("error writing %.*s\n", static_cast<int>(path.size()),
                 path.data());
  }
}

int run_chart_program(const std::vector<std::string>& args, Console& console) {
  console.print("%s -- charts of the Rendo history database\n\n",
                kChartVersionText);
  int status;
  try {
    try {
      status = run(args, console);
    } catch (const std::bad_alloc&) {
      // What the charts hold grows with the history read, not with the
      // days it spans: only a history too large for this machine gets here.
      console.fail("not enough memory to chart the history\n");
    }
  } catch (const ExitProgram& exit) {
    status = exit.status;
  }
  console.flush();
  return status;
}

}  // namespace rendo
