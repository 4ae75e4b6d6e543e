#include "driver/command_line.h"

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/scan.h"

namespace rendo {

namespace {

const std::vector<std::string_view> kHelpKeywords = {"help", "?", "H"};

const char* const kShortUsage[] = {
    "Usage: RENDO [logfile] [-switches ...]",
    "   or: RENDO HELP  for more help",
};

const char* const kLongHelp[] = {
    R"(Usage: Rendo [Logfile] [-a<AreasFile>] [-dc|n] [-f<?>] [-h] [-i<HistoryFile>])",
    R"(             [-k] [-l<HistoryFile>] [-m<MsgDir>] [-n[<p|d|i|n|0]>])",
    R"(             [-o<OutputFile>] [-q] [-r[<dnrtzx>]] [-s[<n|a|d|i|0>]])",
    R"(             [-ufrom_name] [-w] [-xto_name] [-z#] [-t...])",
    R"(  <LogFile> ................. Vorn log file. default is VORN.LOG. wildcards ok.)",
    R"(  -a<AreasFile> ............. EchoMail control file; default is 'Areas.Bbs')",
    R"(                              wildcards ok.)",
    R"(  -d<c|n> ................... Dupe report sort order)",
    R"(  -f? ....................... Filler character for reports; default is space.)",
    R"(  -h ........................ This help display.)",
    R"(  -i<HistoryFile> ........... Input data from history database. wildcards ok.)",
    R"(  -k ........................ Delete Vorn log file(s) after processing.)",
    R"(  -l<HistoryFile> ........... Write data to history database.)",
    R"(  -m<MessageDirectory> ...... Create report as a series of messages.)",
    R"(  -n<p|d|i|n|o|0> ........... Network statistics sorting criteria:)",
    R"(                              p ..... by packet size (default).)",
    R"(                              d ..... by duplicate messages.)",
    R"(                              i ..... by inbound echomailmessages.)",
    R"(                              n ..... by net address.)",
    R"(                              0 ..... Don't sort at all.)",
    R"(  -o<OutputFile> ............ Output file, default is 'Rendo.Rpt'.)",
    R"(  -q ........................ For debugging.)",
    R"(  -r<dnrtzx> ................ Type of statistics report (default: all on):)",
    R"(                              d ..... Duplicate only report.)",
    R"(                              n ..... Network distribution report.)",
    R"(                              r ..... Runtime summary report.)",
    R"(                              t ..... Traffic report)",
    R"(                              z ..... Zero traffic report)",
    R"(                              a ..... All reports)",
    R"(                              x ..... No reports)",
    R"(  -s<n|a|d|i|0> ............. EchoMail area traffic sorting criteria:)",
    R"(                              n ..... by area name (default).)",
    R"(                              a ..... by daily average.)",
    R"(                              d ..... by duplicate messages.)",
    R"(                              i ..... by inbound messages.)",
    R"(                              0 ..... Don't sort at all.)",
    R"(  -t<variable title data> ... Rest of command line is used in report header.)",
    R"(  -u<your_name_here>          Up to 35 chars to use in msg from field)",
    R"(  -w ........................ Report outbound message count on net report.)",
    R"(  -x<destination_name_here>   Up to 35 chars to use in msg to field)",
    R"(  -z# ....................... Treat traffic at or below this as zero)",
    R"()",
    R"(Example: Rendo Vorn.Log -aO:\Areas.Bbs -l -mC:\Msg\Coord -rtn -sn -f. -tTitle Line)",
};

// A message name keeps its first 35 bytes, with '_' standing for a blank.
std::string message_name(std::string_view value) {
  std::string name(value.substr(0, kNameFieldMax));
  for (char& c : name) {
    if (c == '_') c = ' ';
  }
  return name;
}

// A batch job must see that the run never happened.
[[noreturn]] void reject(const char* message, Console& console) {
  console.print("%s", message);
  show_usage(1, 1, console);
}

void select_reports(std::string_view letters, Options* o, Console& console) {
  o->report_runtime = o->report_network = o->report_dupes = 0;
  o->report_traffic = o->report_zero = 0;
  for (char letter : letters) {
    switch (ascii_lower(letter)) {
      case 'd':
        ++o->report_dupes;
        break;
      case 'n':
        ++o->report_network;
        break;
      case 'r':
        ++o->report_runtime;
        break;
      case 't':
        ++o->report_traffic;
        break;
      case 'z':
        ++o->report_zero;
        break;
      case 'a':
        ++o->report_runtime;
        ++o->report_network;
        ++o->report_dupes;
        ++o->report_traffic;
        ++o->report_zero;
        console.print("all reports selected\n");
        break;
      case 'x':
        o->report_runtime = o->report_network = o->report_dupes = 0;
        o->report_traffic = o->report_zero = 0;
        break;
      default:
        reject("Report selection must be D|N|R|T|Z|A|X\n", console);
    }
  }
}

}  // namespace

int find_keyword(const std::vector<std::string_view>& table,
                 std::string_view word) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (equal_folded(table[i], word)) return static_cast<int>(i) + 1;
  }
  return -1;
}

void show_usage(int kind, int status, Console& console) {
  if (kind == 1) {
    for (const char* line : kShortUsage) console.print("%s\n", line);
  } else {
    for (const char* line : kLongHelp) console.print("%s\n", line);
  }
  throw ExitProgram{status};
}

void parse_command_line(const std::vector<std::string>& args, Options* o,
                        Console& console) {
  if (args.size() < 2) show_usage(1, 0, console);
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The long forms every command knows, exactly as written.
    if (arg == "--help") show_usage(2, 0, console);
    if (arg == "--version") throw ExitProgram{0};  // the banner says it
    if (!is_switch(arg)) {
      if (find_keyword(kHelpKeywords, arg) > 0) show_usage(2, 0, console);
      if (i == 1) {
        if (find_files(arg).empty()) {
          console.fail("unable to locate file matching (%s)\n", arg.c_str());
        }
        o->log_name = kept_name(arg);
        ++o->log_named;
      } else {
        console.print("unknown command line argument: %s\n", arg.c_str());
        o->command_line_errors = true;
      }
      continue;
    }
    const char key = arg.size() > 1 ? ascii_lower(arg[1]) : '\0';
    const std::string_view glued =
        arg.size() > 2 ? std::string_view(arg).substr(2) : std::string_view();
    const char letter = glued.empty() ? '\0' : glued[0];

    // The value of -a, -m, -o, -u and -x: glued, or the whole next argument.
    auto glued_or_next = [&](std::string* value) {
      if (arg.size() != 2) {
        *value = std::string(glued);
        return true;
      }
      if (i + 1 >= args.size()) {
        console.print("switch %s requires a value\n", arg.c_str());
        o->command_line_errors = true;
        return false;
      }
      *value = args[++i];
      return true;
    };

    std::string value;
    switch (key) {
      case 'a':
        if (glued_or_next(&value)) o->areas_name = kept_name(value);
        break;
      case 'd':
        if (letter == '\0') break;
        if (ascii_lower(letter) == 'c' || ascii_lower(letter) == 'n') {
          o->dupe_sort = ascii_upper(letter);
        } else {
          reject("Dupe report sort order must be C|N\n", console);
        }
        break;
      case 'f':
        if (glued.size() == 1) {
          o->filler = glued[0];
        } else {
          console.print("-f switch requires exactly one character [-f.]\n");
          o->command_line_errors = true;
        }
        break;
      case 'h':
      case '?':
        show_usage(2, 0, console);
      case 'i':
        ++o->history_in;
        if (!glued.empty()) o->history_in_name = std::string(glued);
        break;
      case 'k':
        ++o->delete_logs;
        break;
      case 'l':
        ++o->history_out;
        if (!glued.empty()) o->history_out_name = std::string(glued);
        break;
      case 'm':
        if (glued_or_next(&value)) {
          ++o->message_mode;
          o->msg_dir = kept_name(value);
        }
        break;
      case 'n':
        if (letter == '\0') break;
        switch (ascii_lower(letter)) {
          case 'd':
          case 'i':
          case 'n':
          case 'o':
          case 'p':
            o->net_sort = ascii_upper(letter);
            break;
          case '0':
            o->net_sort = '0';
            break;
          case 't':
            o->net_sort = 'I';
            break;
          default:
            reject("Network traffic sort order must be D|I|N|O|P|0\n", console);
        }
        break;
      case 'o':
        if (glued_or_next(&value)) {
          o->report_name = kept_name(value);
          ++o->report_to_file;
        }
        break;
      case 'q':
        ++o->debug_level;
        break;
      case 'r':
        if (!glued.empty()) select_reports(glued, o, console);
        break;
      case 's':
        if (letter == '\0') break;
        switch (ascii_lower(letter)) {
          case 'a':
          case 'd':
          case 'i':
          case 'n':
            o->area_sort = ascii_upper(letter);
            break;
          case '0':
            o->area_sort = '0';
            break;
          case 't':
            console.print("T has been replaced by I. accepted as I.\n");
            o->area_sort = 'I';
            break;
          default:
            reject("EchoMail area sort order must be A|D|I|N|0\n", console);
        }
        break;
      case 't':
        o->title = title_from_rest(glued, args, &i);
        break;
      case 'u':
        if (glued_or_next(&value)) o->from_name = message_name(value);
        break;
      case 'w':
        ++o->show_outbound;
        break;
      case 'x':
        if (glued_or_next(&value)) o->to_name = message_name(value);
        break;
      case 'z':
        if (!glued.empty()) {
          // Read as a 16-bit int and widened with its sign.
          int16_t z = static_cast<int16_t>(parse_atoi(glued));
          o->zero_threshold = static_cast<uint32_t>(static_cast<int32_t>(z));
        }
        break;
      default:
        console.print("unknown command line switch: %s\n", arg.c_str());
        o->command_line_errors = true;
    }
  }
  // The report goes to the report file unless messages were asked for;
  // with -m and -o it goes to both.
  if (o->report_to_file == 0 && o->message_mode == 0) o->report_to_file = 1;
}

}  // namespace rendo
