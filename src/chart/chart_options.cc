/*
 * Turns the arguments of rendo-chart into a filled ChartOptions, or ends the run by throwing
 * ExitProgram. The parser walks the arguments from left to right, finds the row of kSwitches for a
 * switch letter, gathers the value as the row's Takes says and hands it to the row's setter, which
 * checks and stores it. Checks that need the final state, the ending of the output name and the
 * order of the two days, wait until the loop is done. The long help is printed from the same
 * table, so a new row serves both.
 */
#include "chart/chart_options.h"

#include "chart/charts.h"
#include "options/options.h"
#include "platform/ascii.h"

namespace rendo {

namespace {

const char* const kShortUsage[] = {
    "Usage: rendo-chart [-i<HistoryFile>] [-o<OutputFile>] [-switches ...]",
    "   or: rendo-chart -h  for more help",
};

// Prints `message`, then the short usage; status 1.
[[noreturn]] void mistake(const std::string& message, Console& console) {
  // The message can hold text the user typed, so it must not be passed to print as a format: a %
  // in it would be read as a conversion.
  console.write(message);
  for (const char* line : kShortUsage) console.print("%s\n", line);
  throw ExitProgram{1};
}

// Declared ahead because the table refers to show_help, which calls help, and help in turn reads
// the table.
[[noreturn]] void help(Console& console);

// These words are matched whole, before any switch lookup. --help has to be here: in the lookup
// its second '-' would be taken as the switch letter and refused. -h is left to the table.
bool is_help_word(std::string_view arg) {
  return equal_folded(arg, "help") || arg == "?" || equal_folded(arg, "h") ||
         arg == "--help";
}

// How a switch takes its value.
enum class Takes {
  kNothing,
  kGlued,        // in the same argument: -n30
  // The next argument is taken whatever it looks like: -o -b1994-01-01 makes -b1994-01-01 the file
  // name.
  kGluedOrNext,  // glued, or the whole next argument: -oX.HTML, -o X.HTML
  // Glued, or the next argument when that is no switch; else none: -i
  kGluedOrWord,
  kRest,  // the rest of the command line
};

// One switch: what its value sets. `typed` is the switch as given, with the
// next argument when it took that, for the messages.
struct ChartSwitch {
  char letter;  // lower case
  Takes takes;
  // `value` views a string local to the parser's loop, so a setter must copy what it keeps.
  void (*apply)(std::string_view value, const std::string& typed,
                ChartOptions* o, Console& console);
  const char* help;  // its lines of the long help, or nullptr
};

// Checks the form first, then the calendar, so that 12-31-1993 and 1994-02-30 get different
// messages. %.2s cuts `typed` to the switch as given, keeping its case: -E stays -E.
DayNumber day_value(std::string_view value, const std::string& typed,
                    Console& console) {
  DayNumber day = 0;
  if (!looks_like_day(value)) {
    mistake(format("%.2s takes a day written YYYY-MM-DD: %s\n", typed.c_str(),
                   typed.c_str()),
            console);
  }
  if (!parse_day(value, &day)) {
    mistake(format("%.2s%.*s is not a calendar day\n", typed.c_str(),
                   static_cast<int>(value.size()), value.data()),
            console);
  }
  return day;
}

void set_first_day(std::string_view value, const std::string& typed,
                   ChartOptions* o, Console& console) {
  o->range.first = day_value(value, typed, console);
}

void set_last_day(std::string_view value, const std::string& typed,
                  ChartOptions* o, Console& console) {
  o->range.last = day_value(value, typed, console);
}

void set_chart(std::string_view value, const std::string& typed,
               ChartOptions* o, Console& console) {
  struct Letter {
    char letter;
    ChartKind kind;
  };
  static constexpr Letter kCharts[] = {{'t', ChartKind::kTraffic},
                                       {'a', ChartKind::kAreas},
                                       {'m', ChartKind::kHeatMap},
                                       {'l', ChartKind::kLinks}};
  for (const Letter& c : kCharts) {
    if (value.size() == 1 && ascii_lower(value[0]) == c.letter) {
      o->chart = c.kind;
      return;
    }
  }
  mistake(format("-c takes one letter of t, a, m and l: %s\n", typed.c_str()),
          console);
}

void show_help(std::string_view, const std::string&, ChartOptions*,
               Console& console) {
  help(console);
}

void set_history(std::string_view value, const std::string&, ChartOptions* o,
                 Console&) {
  // A bare -i keeps the name already set, which is the default unless an earlier -i changed it.
  if (!value.empty()) o->history_name = std::string(value);
}

void set_top(std::string_view value, const std::string& typed, ChartOptions* o,
             Console& console) {
  int n = 0;
  // Four digits at most keep n within 9999, so the sum below cannot overflow. Leading zeros count:
  // 0030 is 30, but 00030 is refused.
  bool ok = value.size() <= 4;
  for (char c : value) {
    ok = ok && c >= '0' && c <= '9';
    if (ok) n = n * 10 + (c - '0');
  }
  if (!ok || n < 1 || n > kMaxTopAreas) {
    mistake(format("-n takes a number from 1 to %d: %s\n", kMaxTopAreas,
                   typed.c_str()),
            console);
  }
  o->top = n;
}

void set_output(std::string_view value, const std::string&, ChartOptions* o,
                Console&) {
  // The ending is not checked here but after the last argument, so a later -o replaces an earlier
  // one, even one with a bad ending.
  o->output_name = std::string(value);
}

void set_title(std::string_view value, const std::string&, ChartOptions* o,
               Console&) {
  o->title = std::string(value);
}

// In the order of the long help.
const ChartSwitch kSwitches[] = {
    {'i', Takes::kGluedOrWord, set_history,
     "  -i<HistoryFile> ... Rendo history database; default is RENDO.DAT.\n"
     "                      wildcards ok."},
    {'o', Takes::kGluedOrNext, set_output,
     "  -o<OutputFile> .... Chart file, default is RENDO.HTML. Its ending "
     "chooses:\n"
     "                      .html or .htm .. a page with every chart,\n"
     "                      .svg ........... one chart (see -c),\n"
     "                      .csv ........... the numbers of every day."},
    {'b', Takes::kGluedOrNext, set_first_day,
     "  -b<YYYY-MM-DD> .... First day to chart; default is the history's "
     "first."},
    {'e', Takes::kGluedOrNext, set_last_day,
     "  -e<YYYY-MM-DD> .... Last day to chart; default is the history's "
     "last."},
    {'n', Takes::kGlued, set_top,
     "  -n<Count> ......... Areas and links shown, 1 to 4096; default is 20."},
    {'c', Takes::kGlued, set_chart,
     "  -c<t|a|m|l> ....... The chart of an .svg file:\n"
     "                      t ..... daily traffic (default).\n"
     "                      a ..... busiest areas.\n"
     "                      m ..... heat map of the busiest areas.\n"
     "                      l ..... links."},
    {'h', Takes::kNothing, show_help,
     "  -h ................ This help display."},
    {'?', Takes::kNothing, show_help, nullptr},
    {'t', Takes::kRest, set_title,
     "  -t<title> ......... Rest of command line is used as the title."},
};

[[noreturn]] void help(Console& console) {
  console.print("%s\n",
                "Usage: rendo-chart [-i<HistoryFile>] "
                "[-o<OutputFile>] [-b<FirstDay>]");
  console.print("%s\n",
                "                   [-e<LastDay>] [-n<Count>] "
                "[-c<t|a|m|l>] [-h] [-t...]");
  for (const ChartSwitch& s : kSwitches) {
    if (s.help != nullptr) console.print("%s\n", s.help);
  }
  // --version has no row in the table, as its name is a word and not a letter, so its line is
  // written out here.
  console.print("%s\n", "  --version ......... The banner alone, which names the version.");
  console.print("\n%s\n",
                "Example: rendo-chart -iRENDO.DAT -oTRAFFIC.HTML "
                "-b1994-01-01 -tHarbour Lights");
  throw ExitProgram{0};
}

}  // namespace

bool output_kind_of(std::string_view name, OutputKind* kind) {
  auto ends_in = [&](std::string_view ending) {
    // The name must be longer than the ending: .html alone is refused, and the subtraction in
    // substr cannot wrap. On failure *kind is left as it was.
    return name.size() > ending.size() &&
           equal_folded(name.substr(name.size() - ending.size()), ending);
  };
  if (ends_in(".html") || ends_in(".htm")) {
    *kind = OutputKind::kHtml;
  } else if (ends_in(".svg")) {
    *kind = OutputKind::kSvg;
  } else if (ends_in(".csv")) {
    *kind = OutputKind::kCsv;
  } else {
    return false;
  }
  return true;
}

void parse_chart_command_line(const std::vector<std::string>& args,
                              ChartOptions* o, Console& console) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (is_help_word(arg)) help(console);
    // What follows is not looked at: --version -x ends with status 0, though -x is unknown.
    if (arg == "--version") throw ExitProgram{0};  // the banner says it
    if (!is_switch(arg)) {
      mistake(format("unknown command line argument: %s\n", arg.c_str()),
              console);
    }
    // A switch sign with no letter gives '\0', which matches no row and is reported as an unknown
    // switch.
    const char key = arg.size() > 1 ? ascii_lower(arg[1]) : '\0';
    const ChartSwitch* found = nullptr;
    for (const ChartSwitch& s : kSwitches) {
      if (s.letter == key) found = &s;
    }
    if (found == nullptr) {
      mistake(format("unknown command line switch: %s\n", arg.c_str()),
              console);
    }
    std::string value = arg.size() > 2 ? arg.substr(2) : std::string();
    std::string typed = arg;
    const bool next = i + 1 < args.size();
    switch (found->takes) {
      case Takes::kNothing:
        break;
      case Takes::kGlued:
        if (value.empty()) {
          mistake(format("switch %s requires a value\n", arg.c_str()), console);
        }
        break;
      case Takes::kGluedOrNext:
        if (!value.empty()) break;
        if (!next) {
          mistake(format("switch %s requires a value\n", arg.c_str()), console);
        }
        // Moving i on keeps the loop from reading the value again as an argument of its own. With
        // -b 1994-1-1, `typed` becomes "-b 1994-1-1" for the message.
        value = args[++i];
        typed += " " + value;
        break;
      case Takes::kGluedOrWord:
        if (value.empty() && next && !is_switch(args[i + 1])) {
          value = args[++i];
          typed += " " + value;
        }
        break;
      case Takes::kRest:
        // i goes in by address because the title takes the arguments that follow: -tHarbour Lights
        // gives "Harbour Lights", and Lights is not reported as unknown.
        value = title_from_rest(value, args, &i);
        break;
    }
    found->apply(value, typed, o, console);
  }
  // Runs without any -o too, when the default name RENDO.HTML gives kHtml.
  if (!output_kind_of(o->output_name, &o->output)) {
    mistake(format("the chart file must end in .html, .htm, .svg or .csv: %s\n",
                   o->output_name.c_str()),
            console);
  }
  // Compared only now because -b and -e may come in either order. Equal days pass and chart a
  // single day.
  if (o->range.first > o->range.last) {
    mistake(format("-b%s is after -e%s\n", day_text(o->range.first).c_str(),
                   day_text(o->range.last).c_str()),
            console);
  }
}

}  // namespace rendo
