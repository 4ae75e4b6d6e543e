// A whole run on fuzzed inputs. The input holds up to four parts separated
// by kPartMarker lines: switches, the log, the areas file and a history
// file. The run reads the history and the log, writes reports to a file and
// as messages, appends the history and deletes the log (-k); a second run
// reads the appended history back and reports on it. A run that fails
// leaves both history files and the message directory byte for byte as
// they were and keeps its log; its report file too, unless only the end
// of the run failed it after a complete report. No run leaves a temporary
// file. After one that went through, the same log read into the history
// again counts nothing more.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/main_sequence.h"
#include "fuzz_util.h"
#include "history/history_reader.h"
#include "platform/ascii.h"
#include "platform/console.h"

namespace rendo::fuzz {

namespace {

constexpr std::string_view kPartMarker = "\n----8<----\n";

// The words of the switch line.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  while (!line.empty()) {
    size_t space = line.find(' ');
    if (space == std::string_view::npos) space = line.size();
    out.push_back(line.substr(0, space));
    line.remove_prefix(space < line.size() ? space + 1 : space);
  }
  return out;
}

// Only switches that name no file: the run's files stay inside run/.
std::vector<std::string> safe_switches(std::string_view line) {
  std::vector<std::string> out;
  for (std::string_view word : words(line)) {
    if (word.size() >= 2 && word[0] == '-' &&
        std::string_view("dfnqrstuwxz").find(ascii_lower(word[1])) !=
            std::string_view::npos) {
      out.emplace_back(word);
    }
  }
  return out;
}

// A lone "-l" among the switches sends the history to the file -i reads.
bool into_history_read(std::string_view line) {
  for (std::string_view word : words(line)) {
    if (word == "-l") return true;
  }
  return false;
}

bool exists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0;
}

std::string contents(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return "(missing)";
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  std::fclose(f);
  return text;
}

// Every entry of `dir` with its bytes, in name order.
std::string snapshot(const char* dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string state;
  for (const std::string& name : names) {
    state += name + ":" + contents((std::string(dir) + "/" + name).c_str());
  }
  return state;
}

bool has(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

int whole_run(const uint8_t* data, size_t size) {
  std::vector<std::string_view> parts =
      split_parts(as_text(data, size), kPartMarker, 4);
  remove_tree("run");
  std::filesystem::create_directories("run/msg");
  write_file("run/VORN.LOG", parts[1]);
  write_file("run/AREAS.BBS", parts[2]);
  write_file("run/IN.DAT", parts[3]);
  // The history written to already holds what -i reads.
  write_file("run/OUT.DAT", parts[3]);
  const std::string history(parts[3]);
  // What the nights before posted and reported.
  write_file("run/msg/2.MSG", "posted the night before");
  write_file("run/RENDO.RPT", "the report of the night before\n");
  const std::string messages = snapshot("run/msg");

  const bool same = into_history_read(parts[0]);
  std::vector<std::string> args = {"rendo",
                                   "run/VORN.LOG",
                                   "-arun/AREAS.BBS",
                                   "-irun/IN.DAT",
                                   same ? "-lrun/IN.DAT" : "-lrun/OUT.DAT",
                                   "-mrun/msg",
                                   "-orun/RENDO.RPT",
                                   "-k"};
  for (std::string& s : safe_switches(parts[0])) args.push_back(std::move(s));
  Console console;
  const int status = run_program(args, console);
  check(status == 0 || status == 1, "a run ended with a status other than 0/1");
  // A failed run changes nothing lasting: it keeps its log, whose
  // statistics may be stored nowhere else, and takes back any block it
  // appended, so that the log counts once when it is read again.
  check(status == 0 || exists("run/VORN.LOG"), "a failed run deleted its log");
  // A last block that a run which died cut short, which every reader
  // passes over, goes before the append and stays gone.
  Console scan_console;
  const uint64_t cut = cut_short_block_start("run/IN.DAT", scan_console);
  const std::string kept = cut == UINT64_MAX ? history : history.substr(0, cut);
  check(status == 0 || contents("run/OUT.DAT") == history ||
            contents("run/OUT.DAT") == kept,
        "a failed run changed the history");
  // Nor does it post its reports, to be posted again with its logs.
  check(status == 0 || snapshot("run/msg") == messages,
        "a failed run left messages");
  // The report is replaced only by a complete one: a run that fails
  // halfway leaves the earlier one. A command line with errors and -l on
  // the file -i read fail a run only at its end, and so does a log that
  // went on after its end-of-file mark with -k.
  const bool failed_at_end =
      has(console.captured(), "the command line had errors") ||
      has(console.captured(), "was read with -i: not writing to it") ||
      has(console.captured(), "a log was not read to its end");
  check(status == 0 || failed_at_end ||
            contents("run/RENDO.RPT") == "the report of the night before\n",
        "a failed run changed the report file");
  for (const auto& entry : std::filesystem::directory_iterator("run")) {
    check(entry.path().extension() != ".tmp", "a temporary file was left");
  }
  // -i and -l on one file: refused.
  check(!same || status == 1, "a run wrote to the history it read");
  check(contents("run/IN.DAT") == history, "the history read was changed");
  // A good run only appends, but for a block cut short as above.
  check(
      status != 0 || contents("run/OUT.DAT").compare(0, kept.size(), kept) == 0,
      "a good run changed what the history held");

  Console again_console;
  const int again = run_program(
      {"rendo", "-irun/OUT.DAT", "-rdnt", "-orun/AGAIN.RPT"}, again_console);
  // The history of a run that went through reads back: it holds no more
  // dates, addresses or areas than that run's tables did.
  check(again == 0 || status != 0, "a good run's history did not read back");
  check(again == 0 || again == 1, "a run ended with a status other than 0/1");
  if (status != 0 || again != 0) return 0;

  // The same log read once more into that history is passed over: the
  // history reports what it reported before.
  const std::string reported = contents("run/AGAIN.RPT");
  write_file("run/VORN.LOG", parts[1]);
  Console twice_console;
  const int twice = run_program(
      {"rendo", "run/VORN.LOG", "-lrun/OUT.DAT", "-rx"}, twice_console);
  check(twice == 0, "a log read again into its history failed");
  std::remove("run/AGAIN.RPT");
  Console after_console;
  check(run_program({"rendo", "-irun/OUT.DAT", "-rdnt", "-orun/AGAIN.RPT"},
                    after_console) == 0,
        "the history of a log read twice did not read back");
  check(contents("run/AGAIN.RPT") == reported,
        "a log read twice into one history counted twice");
  return 0;
}

}  // namespace rendo::fuzz

#ifdef RENDO_FUZZ_ENTRY
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rendo::fuzz::enter_private_dir();
  // Messages and the history header carry fixed dates.
  setenv("SOURCE_DATE_EPOCH", "757382400", 1);
  return 0;
}
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return rendo::fuzz::whole_run(data, size);
}
#endif
