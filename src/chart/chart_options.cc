/*
 * Turns the arguments of rendo-chart into ChartOptions, or ends the program with a help text or a
 * complaint. The arguments are read once from left to right, each switch writing its value
 * straight into the options, so a later switch overrides an earlier one of the same letter. Checks
 * that concern the finished options, the ending of the output name and the order of the two days,
 * wait until the loop is done. Every way out but success is an ExitProgram exception, thrown after
 * the text is printed.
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

// The limits and defaults are plain text here, so a change to kMaxTopAreas or to a default has to
// be repeated in these lines.
const char* const kLongHelp[] = {
    R"(Usage: rendo-chart [-i<HistoryFile>] [-o<OutputFile>] [-b<FirstDay>])",
    R"(                   [-e<LastDay>] [-n<Count>] [-c<t|a|m|l>] [-h] [-t...])",
    R"(  -i<HistoryFile> ... Rendo history database; default is RENDO.DAT.)",
    R"(                      wildcards ok.)",
    R"(  -o<OutputFile> .... Chart file, default is RENDO.HTML. Its ending chooses:)",
    R"(                      .html or .htm .. a page with every chart,)",
    R"(                      .svg ........... one chart (see -c),)",
    R"(                      .csv ........... the numbers of every day.)",
    R"(  -b<YYYY-MM-DD> .... First day to chart; default is the history's first.)",
    R"(  -e<YYYY-MM-DD> .... Last day to chart; default is the history's last.)",
    R"(  -n<Count> ......... Areas and links shown, 1 to 4096; default is 20.)",
    R"(  -c<t|a|m|l> ....... The chart of an .svg file:)",
    R"(                      t ..... daily traffic (default).)",
    R"(                      a ..... busiest areas.)",
    R"(                      m ..... heat map of the busiest areas.)",
    R"(                      l ..... links.)",
    R"(  -h ................ This help display.)",
    R"(  -t<title> ......... Rest of command line is used as the title.)",
    R"()",
    R"(Example: rendo-chart -iRENDO.DAT -oTRAFFIC.HTML -b1994-01-01 -tHarbour Lights)",
};

[[noreturn]] void help(Console& console) {
  for (const char* line : kLongHelp) console.print("%s\n", line);
  throw ExitProgram{0};
}

// Prints `message`, then the short usage; status 1.
[[noreturn]] void mistake(const std::string& message, Console& console) {
  // The message brings its own newline and may hold text the user typed, so it is not used as a
  // format for print.
  console.write(message);
  for (const char* line : kShortUsage) console.print("%s\n", line);
  throw ExitProgram{1};
}

// Tested before is_switch, so that the forms without a dash are not refused as unknown arguments.
bool is_help_word(std::string_view arg) {
  return equal_folded(arg, "help") || arg == "?" || equal_folded(arg, "h") ||
         arg == "--help";
}

// Ends the program unless `value` is a real calendar day. The message names the switch by the
// first two characters of `arg`, "-b" for "-b1994-13-01".
DayNumber day_value(const std::string& arg, std::string_view value,
                    Console& console) {
  DayNumber day = 0;
  if (!parse_day(value, &day)) {
    mistake(format("%.2s takes a day written YYYY-MM-DD: %s\n", arg.c_str(),
                   arg.c_str()),
            console);
  }
  return day;
}

}  // namespace

// Ignores case and leaves `*kind` untouched when it returns false. A name that is nothing but an
// ending, such as ".svg", is refused, since the size must be strictly greater.
bool output_kind_of(std::string_view name, OutputKind* kind) {
  auto ends_in = [&](std::string_view ending) {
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
    if (!is_switch(arg)) {
      mistake(format("unknown command line argument: %s\n", arg.c_str()),
              console);
    }
    const char key = arg.size() > 1 ? ascii_lower(arg[1]) : '\0';
    const std::string_view glued =
        arg.size() > 2 ? std::string_view(arg).substr(2) : std::string_view();
    // -i and -t are missing from this list because they may stand without a value.
    if (glued.empty() &&
        std::string_view("bceno").find(key) != std::string_view::npos) {
      mistake(format("switch %s requires a value\n", arg.c_str()), console);
    }
    switch (key) {
      case 'b':
        o->range.first = day_value(arg, glued, console);
        break;
      case 'c':
        if (glued.size() == 1 && ascii_lower(glued[0]) == 't') {
          o->chart = ChartKind::kTraffic;
        } else if (glued.size() == 1 && ascii_lower(glued[0]) == 'a') {
          o->chart = ChartKind::kAreas;
        } else if (glued.size() == 1 && ascii_lower(glued[0]) == 'm') {
          o->chart = ChartKind::kHeatMap;
        } else if (glued.size() == 1 && ascii_lower(glued[0]) == 'l') {
          o->chart = ChartKind::kLinks;
        } else {
          mistake(
              format("-c takes one letter of t, a, m and l: %s\n", arg.c_str()),
              console);
        }
        break;
      case 'e':
        o->range.last = day_value(arg, glued, console);
        break;
      case 'h':
      case '?':
        // help() does not return, so control cannot fall into the next case.
        help(console);
      case 'i':
        if (!glued.empty()) o->history_name = std::string(glued);
        break;
      case 'n': {
        int n = 0;
        // At most four digits keep n at 9999 or below, so the sum cannot overflow before the range
        // check. "-n20" gives 2, then 20; "-n2x" clears ok at the x.
        bool ok = glued.size() <= 4;
        for (char c : glued) {
          ok = ok && c >= '0' && c <= '9';
          if (ok) n = n * 10 + (c - '0');
        }
        if (!ok || n < 1 || n > kMaxTopAreas) {
          mistake(format("-n takes a number from 1 to %d: %s\n", kMaxTopAreas,
                         arg.c_str()),
                  console);
        }
        o->top = n;
        break;
      }
      case 'o':
        o->output_name = std::string(glued);
        break;
      case 't':
        // Takes the index by address because a title can run on over the arguments that follow.
        o->title = title_from_rest(glued, args, &i);
        break;
      default:
        mistake(format("unknown command line switch: %s\n", arg.c_str()),
                console);
    }
  }
  // Runs without -o too, since the kind of output is derived from the default name as well.
  if (!output_kind_of(o->output_name, &o->output)) {
    mistake(format("the chart file must end in .html, .htm, .svg or .csv: %s\n",
                   o->output_name.c_str()),
            console);
  }
  // True only when both days were given: an open start is the smallest DayNumber and an open end
  // the largest. Equal days pass and chart a single day.
  if (o->range.first > o->range.last) {
    mistake(format("-b%s is after -e%s\n", day_text(o->range.first).c_str(),
                   day_text(o->range.last).c_str()),
            console);
  }
}

}  // namespace rendo
