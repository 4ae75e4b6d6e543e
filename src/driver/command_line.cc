/*
 * Turns the command line into an Options record. Arguments are taken left to right: a word is the
 * log name or a mistake, and a switch is looked up in a table whose entry says where its value
 * comes from and which function stores it. Some mistakes print a message, set command_line_errors
 * and let parsing go on; others, like the help requests, print usage and leave by an ExitProgram
 * exception. The default for the report file is settled last, when all switches are known.
 */
#include "driver/command_line.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/scan.h"

namespace rendo {

namespace {

// Whole words without a switch character, in either case; take_word looks for them at every
// position, not just the first.
const std::vector<std::string_view> kHelpKeywords = {"help", "?", "H"};

const char* const kShortUsage[] = {
    "Usage: RENDO [logfile] [-switches ...]",
    "   or: RENDO HELP  for more help",
};

// Raw strings keep the backslashes of the example paths as typed. show_usage passes each line as
// an argument to "%s\n", so a percent sign in it would print as it is.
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
  // Cut before the replacement, which keeps the length: -uNet_Coordinator gives "Net Coordinator".
  // The underscore lets a name with blanks go in one argument.
  std::string name(value.substr(0, kNameFieldMax));
  for (char& c : name) {
    if (c == '_') c = ' ';
  }
  return name;
}

// A batch job must see that the run never happened.
[[noreturn]] void reject(const char* message, Console& console) {
  console.print("%s", message);
  // show_usage throws, which is what makes [[noreturn]] true; callers need no return after a
  // rejected value.
  show_usage(1, 1, console);
}

// The sort letter of -d, -n and -s: `letter` in either case when `accepted`
// (lower case) holds it, upper-cased; false for any other.
bool sort_letter(char letter, std::string_view accepted, char* sort) {
  if (accepted.find(ascii_lower(letter)) == std::string_view::npos) {
    return false;
  }
  *sort = ascii_upper(letter);
  return true;
}

// The report flags in the order the help lists their -r letters.
constexpr std::pair<char, bool Options::*> kReportLetters[] = {
    {'d', &Options::report_dupes},   {'n', &Options::report_network},
    {'r', &Options::report_runtime}, {'t', &Options::report_traffic},
    {'z', &Options::report_zero},
};

void set_all_reports(Options* o, bool on) {
  // Works through the table, so a report flag added there is switched by A and X too.
  for (const auto& [letter, flag] : kReportLetters) o->*flag = on;
}

// Each -r with letters starts from all reports off.
void select_reports(std::string_view letters, Options* o, Console& console) {
  // Letters act from left to right: -rtn leaves traffic and network on, -rxd only duplicates, and
  // -rdx none. A second -r with letters discards the choice of the first.
  set_all_reports(o, false);
  for (char letter : letters) {
    const char key = ascii_lower(letter);
    if (key == 'a') {
      set_all_reports(o, true);
      console.print("all reports selected\n");
    } else if (key == 'x') {
      set_all_reports(o, false);
    } else {
      const auto* found =
          std::find_if(std::begin(kReportLetters), std::end(kReportLetters),
                       [&](const auto& entry) { return entry.first == key; });
      if (found == std::end(kReportLetters)) {
        reject("Report selection must be D|N|R|T|Z|A|X\n", console);
      }
      // found->second is a pointer to member, so one line serves every letter of the table.
      o->*found->second = true;
    }
  }
}

// How a switch takes its value from the command line.
enum class Takes {
  kNothing,      // anything glued to it is ignored
  kGlued,        // the text after the two switch characters, maybe none
  kGluedIfAny,   // the same; with nothing glued the switch changes nothing
  kGluedOrNext,  // glued; with nothing glued, the whole next argument
  kRest,         // glued, then every later argument: nothing after is parsed
};

// One entry of the switch table. take_switch hands over the value as takes demands, and apply may
// rely on that: the kGluedIfAny entries read v[0] without testing for an empty value.
struct Switch {
  char key;  // lower case: the switch is given in either case
  Takes takes;
  // A plain function pointer: the lambdas capture nothing, so the table can be constexpr and they
  // reach the options only through their arguments. The call may not return, since help and
  // rejected values throw.
  void (*apply)(std::string_view value, Options* o, Console& console);
};

// Every switch of the command line, by its character.
constexpr Switch kSwitches[] = {
    {'a', Takes::kGluedOrNext,
     [](std::string_view v, Options* o, Console&) {
       o->areas_name = kept_name(v);
     }},
    {'d', Takes::kGluedIfAny,
     [](std::string_view v, Options* o, Console& console) {
       // Only the first character counts: -dcn stores C.
       if (!sort_letter(v[0], "cn", &o->dupe_sort)) {
         reject("Dupe report sort order must be C|N\n", console);
       }
     }},
    {'f', Takes::kGlued,
     [](std::string_view v, Options* o, Console& console) {
       if (v.size() == 1) {
         o->filler = v[0];
       } else {
         // Reached by -f alone as well. Unlike a wrong sort letter this does not end the run here:
         // the old filler stays, the error flag is set and parsing goes on.
         console.print("-f switch requires exactly one character [-f.]\n");
         o->command_line_errors = true;
       }
     }},
    {'h', Takes::kNothing,
     [](std::string_view, Options*, Console& console) {
       show_usage(2, 0, console);
     }},
    {'?', Takes::kNothing,
     [](std::string_view, Options*, Console& console) {
       show_usage(2, 0, console);
     }},
    {'i', Takes::kGlued,
     [](std::string_view v, Options* o, Console&) {
       // -i alone turns on reading and keeps the name already in the options; -l below does the
       // same for writing.
       o->history_in = true;
       if (!v.empty()) o->history_in_name = std::string(v);
     }},
    {'k', Takes::kNothing,
     [](std::string_view, Options* o, Console&) { o->delete_logs = true; }},
    {'l', Takes::kGlued,
     [](std::string_view v, Options* o, Console&) {
       o->history_out = true;
       if (!v.empty()) o->history_out_name = std::string(v);
     }},
    {'m', Takes::kGluedOrNext,
     [](std::string_view v, Options* o, Console&) {
       // Also keeps the report file from being switched on by default at the end of
       // parse_command_line; only -o then turns it on.
       o->message_mode = true;
       o->msg_dir = kept_name(v);
     }},
    {'n', Takes::kGluedIfAny,
     [](std::string_view v, Options* o, Console& console) {
       // T, the old letter of I, is taken as I; unlike -sT, silently.
       if (ascii_lower(v[0]) == 't') {
         o->net_sort = 'I';
       } else if (!sort_letter(v[0], "dinop0", &o->net_sort)) {
         reject("Network traffic sort order must be D|I|N|O|P|0\n", console);
       }
     }},
    {'o', Takes::kGluedOrNext,
     [](std::string_view v, Options* o, Console&) {
       o->report_name = kept_name(v);
       o->report_to_file = true;
     }},
    {'q', Takes::kNothing,
     [](std::string_view, Options* o, Console&) { ++o->debug_level; }},
    {'r', Takes::kGluedIfAny, select_reports},
    {'s', Takes::kGluedIfAny,
     [](std::string_view v, Options* o, Console& console) {
       if (ascii_lower(v[0]) == 't') {
         console.print("T has been replaced by I. accepted as I.\n");
         o->area_sort = 'I';
       } else if (!sort_letter(v[0], "adin0", &o->area_sort)) {
         reject("EchoMail area sort order must be A|D|I|N|0\n", console);
       }
     }},
    {'t', Takes::kRest,
     [](std::string_view v, Options* o, Console&) { o->title = v; }},
    {'u', Takes::kGluedOrNext,
     [](std::string_view v, Options* o, Console&) {
       o->from_name = message_name(v);
     }},
    {'w', Takes::kNothing,
     [](std::string_view, Options* o, Console&) { o->show_outbound = true; }},
    {'x', Takes::kGluedOrNext,
     [](std::string_view v, Options* o, Console&) {
       o->to_name = message_name(v);
     }},
    {'z', Takes::kGluedIfAny,
     [](std::string_view v, Options* o, Console&) {
       // Read as a 16-bit int and widened with its sign.
       const int16_t z = static_cast<int16_t>(parse_atoi(v));
       // Above 32767 the value wraps: 40000 becomes -25536 as int16_t and 4294941760 here.
       o->zero_threshold = static_cast<uint32_t>(static_cast<int32_t>(z));
     }},
};

// key must be in lower case already. The '\0' passed for an argument of one character matches no
// entry.
const Switch* find_switch(char key) {
  for (const Switch& s : kSwitches) {
    if (s.key == key) return &s;
  }
  return nullptr;
}

// The first argument names the log; a later word is a mistake.
void take_word(const std::vector<std::string>& args, size_t i, Options* o,
               Console& console) {
  const std::string& arg = args[i];
  // The help test comes before the position test, so a help word is not taken for a log name;
  // show_usage throws and nothing below runs.
  if (find_keyword(kHelpKeywords, arg) > 0) show_usage(2, 0, console);
  // The position decides, not the order of words: in RENDO -q VORN.LOG the name has i == 2 and is
  // reported as unknown.
  if (i == 1) {
    if (find_files(arg).empty()) {
      console.fail("unable to locate file matching (%s)\n", arg.c_str());
    }
    o->log_name = kept_name(arg);
    o->log_named = true;
  } else {
    console.print("unknown command line argument: %s\n", arg.c_str());
    o->command_line_errors = true;
  }
}

// Applies the switch args[*i], taking its value as its entry says; *i is
// left at the last argument used.
void take_switch(const std::vector<std::string>& args, size_t* i, Options* o,
                 Console& console) {
  const std::string& arg = args[*i];
  const Switch* s = find_switch(arg.size() > 1 ? ascii_lower(arg[1]) : '\0');
  if (s == nullptr) {
    console.print("unknown command line switch: %s\n", arg.c_str());
    o->command_line_errors = true;
    return;
  }
  // A view into the argument, not a copy: -OMy.Rpt gives "My.Rpt", and -o alone an empty view.
  const std::string_view glued =
      arg.size() > 2 ? std::string_view(arg).substr(2) : std::string_view();
  switch (s->takes) {
    case Takes::kNothing:
      s->apply({}, o, console);
      break;
    case Takes::kGlued:
      s->apply(glued, o, console);
      break;
    case Takes::kGluedIfAny:
      // -d, -n, -r, -s or -z alone is no mistake; the options stay as they are.
      if (!glued.empty()) s->apply(glued, o, console);
      break;
    case Takes::kGluedOrNext:
      if (arg.size() != 2) {
        s->apply(glued, o, console);
      } else if (*i + 1 < args.size()) {
        // Advancing *i makes the caller's loop pass over the value. It is taken whatever it looks
        // like: in "-a -k" the areas name comes from "-k", which is then not acted on as a switch.
        s->apply(args[++*i], o, console);
      } else {
        console.print("switch %s requires a value\n", arg.c_str());
        o->command_line_errors = true;
      }
      break;
    case Takes::kRest:
      // title_from_rest gets i itself, so that the arguments it uses for the title are not parsed
      // again.
      s->apply(title_from_rest(glued, args, i), o, console);
      break;
  }
}

}  // namespace

// Gives the position counted from 1, or -1 for no match, so callers test for a result above 0. If
// a word is in the table twice, the first entry wins.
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
  // Leaves by exception rather than exit(), so destructors run on the way to the handler. No
  // caller gets control back, and code after a call may count on that.
  throw ExitProgram{status};
}

void parse_command_line(const std::vector<std::string>& args, Options* o,
                        Console& console) {
  // args[0] is not parsed, so fewer than two entries means no arguments. That ends with status 0,
  // unlike a rejected value, which ends with 1.
  if (args.size() < 2) show_usage(1, 0, console);
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The long forms every command knows, exactly as written.
    if (arg == "--help") show_usage(2, 0, console);
    // Both long forms must be met before the switch branch, where '-' would be looked up as the
    // switch letter and found unknown.
    if (arg == "--version") throw ExitProgram{0};  // the banner says it
    if (is_switch(arg)) {
      // i goes by address, as a switch may use up later arguments; a word uses only its own.
      take_switch(args, &i, o, console);
    } else {
      take_word(args, i, o, console);
    }
  }
  // The report goes to the report file unless messages were asked for;
  // with -m and -o it goes to both.
  if (!o->report_to_file && !o->message_mode) o->report_to_file = true;
}

}  // namespace rendo
