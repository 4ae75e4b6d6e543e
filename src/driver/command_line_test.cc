/*
 * Runs parse_command_line on made-up argument lists and checks both the Options it fills and the
 * text it leaves on the Console, then checks find_keyword by itself. The bulk of the work is a
 * table of cases: an expected Options is built from the defaults by a small function, and both
 * objects are turned into text by describe() and compared. Command lines that end the program are
 * held in a table of their own, with an exit status and the start of the output. The tests that
 * need a log work inside a ScratchDir, where they create the files that a first argument has to
 * match.
 */
#include "driver/command_line.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::as_kept;
using testing::expect_exit;
using testing::ScratchDir;
using testing::write_file;

// Every field, one per line, so that a failing case shows what differs and
// a switch that changes more than its own field is caught.
std::string describe(const Options& o) {
  // The order of the lines here is the order of the literal in the Defaults test, so a field added
  // or moved in one has to be added or moved in the other.
  std::string text;
  // The brackets make empty values and blanks at either end visible, as in the title "A " that
  // {"-tA", ""} gives.
  auto add = [&](const char* name, const std::string& value) {
    text += format("%s=[%s]\n", name, value.c_str());
  };
  // Flags and counts share one numeric form, so a switch given twice shows as 2 where a plain yes
  // or no would hide the difference.
  auto num = [&](const char* name, long long value) {
    add(name, std::to_string(value));
  };
  num("debug_level", o.debug_level);
  num("report_to_file", o.report_to_file);
  // The filler is a single character, blank by default, so it is made into a string of length one
  // and shows as [ ].
  add("filler", std::string(1, o.filler));
  add("from_name", o.from_name);
  add("to_name", o.to_name);
  add("title", o.title);
  add("areas_name", o.areas_name);
  add("log_name", o.log_name);
  num("log_named", o.log_named);
  num("delete_logs", o.delete_logs);
  add("report_name", o.report_name);
  add("history_in_name", o.history_in_name);
  add("history_out_name", o.history_out_name);
  add("msg_dir", o.msg_dir);
  num("message_mode", o.message_mode);
  add("area_sort", std::string(1, o.area_sort));
  add("dupe_sort", std::string(1, o.dupe_sort));
  add("net_sort", std::string(1, o.net_sort));
  num("report_runtime", o.report_runtime);
  num("report_network", o.report_network);
  num("report_dupes", o.report_dupes);
  num("report_traffic", o.report_traffic);
  num("report_zero", o.report_zero);
  num("show_outbound", o.show_outbound);
  num("history_out", o.history_out);
  num("history_in", o.history_in);
  // The largest values seen here come from 16-bit wrapping: -z40000 becomes 40000 - 65536 =
  // -25536, which as an unsigned 32-bit number is 4294941760, while -z65541 becomes 65541 - 65536
  // = 5.
  num("zero_threshold", o.zero_threshold);
  num("command_line_errors", o.command_line_errors);
  return text;
}

// Sets all five selections together, because a -r with letters clears the ones it does not name.
// The parameters are counts and not bool: a letter adds one to its report and 'a' adds one to all
// five, so -rtt gives traffic 2 and -raA gives 2 everywhere. An 'x' clears what came before it, so
// -rax ends with zeros.
void reports(Options& o, int runtime, int network, int dupes, int traffic,
             int zero) {
  o.report_runtime = runtime;
  o.report_network = network;
  o.report_dupes = dupes;
  o.report_traffic = traffic;
  o.report_zero = zero;
}

// What the four messages of a command line with errors leave behind.
void errors(Options& o) { o.command_line_errors = true; }

// One command line and its outcome. The arguments leave out the program's name, which the loop
// puts in front, and the console text is compared whole, so an empty string means that nothing may
// be printed.
struct Case {
  std::vector<std::string> args;
  std::function<void(Options&)> expect;  // applied to the defaults
  std::string console;
};

// Pins the values that the table builds its expectations on. Both sides of a table case start from
// a default Options, so a changed default could pass there unnoticed and has to be caught here.
TEST(ParseCommandLine, Defaults) {
  Options o;
  // No parsing happens here, so report_to_file is still 0; it becomes 1 when parse_command_line
  // applies the default destination.
  EXPECT_EQ(describe(o),
            "debug_level=[0]\nreport_to_file=[0]\nfiller=[ ]\n"
            "from_name=[Rendo v1.0]\nto_name=[All]\ntitle=[]\n"
            "areas_name=[AREAS.BBS]\nlog_name=[VORN.LOG]\nlog_named=[0]\n"
            "delete_logs=[0]\nreport_name=[RENDO.RPT]\n"
            "history_in_name=[RENDO.DAT]\nhistory_out_name=[RENDO.DAT]\n"
            "msg_dir=[]\nmessage_mode=[0]\narea_sort=[N]\ndupe_sort=[N]\n"
            "net_sort=[P]\nreport_runtime=[1]\nreport_network=[1]\n"
            "report_dupes=[1]\nreport_traffic=[1]\nreport_zero=[1]\n"
            "show_outbound=[0]\nhistory_out=[0]\nhistory_in=[0]\n"
            "zero_threshold=[0]\ncommand_line_errors=[0]\n");
}

// Switches act from left to right, and many cases give the same one twice to show how the two
// combine: -k adds up, -dC followed by -dn leaves N, and a bare -d after -dc leaves C.
TEST(ParseCommandLine, Table) {
  ScratchDir scratch;
  // A first argument that is not a switch must match an existing file or the program ends, so this
  // one is there for the cases that name a log. Its contents play no part. Those cases spell the
  // name in other letter cases, which must still match.
  write_file("Vorn1.log", "");
  // Holds 42 bytes, 7 more than -x keeps. The first 28 end with the second '_', so the cut at 35
  // falls after the digit 6.
  const std::string long_value = "Abcdefghij_klmnopqrstuvwxyz_0123456789_XYZ";
  const Case cases[] = {
      // Switches without a value; flags count up; '/' is a switch character.
      {{"-q", "-Q", "-w", "-k", "/k", "-K"},
       [](Options& o) {
         o.debug_level = 2;
         o.show_outbound = 1;
         o.delete_logs = 3;
       },
       ""},
      {{"-kx", "-qq", "-wide"},
       [](Options& o) {
         // Text glued to a switch that takes no value is passed over without a message, so -qq
         // counts as one -q and not two.
         o.delete_logs = 1;
         o.debug_level = 1;
         o.show_outbound = 1;
       },
       ""},
      // Glued or next, kept as given (upper-cased on Windows).
      {{"-aareas.cfg"},
       [](Options& o) { o.areas_name = as_kept("areas.cfg"); },
       ""},
      {{"-A", "o:\\Areas.Bbs"},
       [](Options& o) { o.areas_name = as_kept("o:\\Areas.Bbs"); },
       ""},
      {{"-orep.txt"},
       [](Options& o) {
         o.report_name = as_kept("rep.txt");
         o.report_to_file = 1;
       },
       ""},
      {{"-o", "rep.txt"},
       [](Options& o) {
         o.report_name = as_kept("rep.txt");
         o.report_to_file = 1;
       },
       ""},
      {{"-o", "-k"},  // the next argument is taken whatever it looks like
       [](Options& o) {
         o.report_name = as_kept("-k");
         o.report_to_file = 1;
       },
       ""},
      {{"-o", ""},  // an empty next argument is an empty value
       [](Options& o) {
         o.report_name = "";
         o.report_to_file = 1;
       },
       ""},
      {{"-mc:\\msg\\coord", "-M", "Net\xe9s"},
       [](Options& o) {
         // The mode counts the -m switches while the directory is the last one given. With the
         // mode above zero the report does not go to the report file by default.
         o.message_mode = 2;
         o.msg_dir = as_kept("Net\xe9s");
       },
       ""},
      // A glued-or-next switch as the last argument, with nothing glued.
      {{"-o"}, errors, "switch -o requires a value\n"},
      {{"-a"}, errors, "switch -a requires a value\n"},
      {{"-m"}, errors, "switch -m requires a value\n"},
      {{"-q", "-U"},
       [](Options& o) {
         // A switch that fails for want of a value does not undo the ones before it, and the
         // message shows the letter as it was typed.
         o.debug_level = 1;
         o.command_line_errors = true;
       },
       "switch -U requires a value\n"},
      {{"-x"}, errors, "switch -x requires a value\n"},
      // -u and -x: 35 bytes, '_' for a blank, case kept.
      {{"-uNode_Operator"},
       [](Options& o) { o.from_name = "Node Operator"; },
       ""},
      {{"-u", "Node_Operator"},
       [](Options& o) { o.from_name = "Node Operator"; },
       ""},
      {{"-x" + long_value},
       [](Options& o) { o.to_name = "Abcdefghij klmnopqrstuvwxyz 0123456"; },
       ""},
      {{"-X", "Sys_Op"}, [](Options& o) { o.to_name = "Sys Op"; }, ""},
      // -i and -l: optional glued name, as typed; never the next argument.
      {{"-iHist.Dat", "-lOut.Dat"},
       [](Options& o) {
         o.history_in = 1;
         o.history_in_name = "Hist.Dat";
         o.history_out = 1;
         o.history_out_name = "Out.Dat";
       },
       ""},
      {{"-i"}, [](Options& o) { o.history_in = 1; }, ""},
      {{"-i", "other.dat"},
       [](Options& o) {
         // The word after a bare -i is handled as an ordinary argument. It is not the first one,
         // so it is reported and not taken as a log name.
         o.history_in = 1;
         o.command_line_errors = true;
       },
       "unknown command line argument: other.dat\n"},
      {{"-l", "-L"}, [](Options& o) { o.history_out = 2; }, ""},
      // -f: exactly one byte.
      {{"-f."}, [](Options& o) { o.filler = '.'; }, ""},
      {{"-F\xb1"}, [](Options& o) { o.filler = '\xb1'; }, ""},
      {{"-f"}, errors, "-f switch requires exactly one character [-f.]\n"},
      {{"-f.", "-f.."},
       [](Options& o) {
         // The refused second -f leaves the filler set by the first one in place.
         o.filler = '.';
         o.command_line_errors = true;
       },
       "-f switch requires exactly one character [-f.]\n"},
      // -d, -n, -s: a letter; nothing glued changes nothing.
      {{"-dc"}, [](Options& o) { o.dupe_sort = 'C'; }, ""},
      {{"-dC", "-dn"}, [](Options& o) { o.dupe_sort = 'N'; }, ""},
      {{"-dcXYZ"}, [](Options& o) { o.dupe_sort = 'C'; }, ""},
      {{"-dc", "-d"}, [](Options& o) { o.dupe_sort = 'C'; }, ""},
      {{"-nd"}, [](Options& o) { o.net_sort = 'D'; }, ""},
      {{"-nI"}, [](Options& o) { o.net_sort = 'I'; }, ""},
      {{"-nn"}, [](Options& o) { o.net_sort = 'N'; }, ""},
      {{"-No"}, [](Options& o) { o.net_sort = 'O'; }, ""},
      {{"-n0", "-np"}, [](Options& o) { o.net_sort = 'P'; }, ""},
      {{"-n0"}, [](Options& o) { o.net_sort = '0'; }, ""},
      {{"-nT"}, [](Options& o) { o.net_sort = 'I'; }, ""},
      {{"-nd", "-n"}, [](Options& o) { o.net_sort = 'D'; }, ""},
      {{"-sa"}, [](Options& o) { o.area_sort = 'A'; }, ""},
      {{"-sD"}, [](Options& o) { o.area_sort = 'D'; }, ""},
      {{"-si"}, [](Options& o) { o.area_sort = 'I'; }, ""},
      {{"-s0", "-sN"}, [](Options& o) { o.area_sort = 'N'; }, ""},
      {{"-S0"}, [](Options& o) { o.area_sort = '0'; }, ""},
      {{"-sT"},
       [](Options& o) { o.area_sort = 'I'; },
       "T has been replaced by I. accepted as I.\n"},
      {{"-st"},
       [](Options& o) { o.area_sort = 'I'; },
       "T has been replaced by I. accepted as I.\n"},
      {{"-sa", "-s"}, [](Options& o) { o.area_sort = 'A'; }, ""},
      // -r: each -r with letters starts from all off.
      {{"-r"}, [](Options&) {}, ""},
      {{"-rtn"}, [](Options& o) { reports(o, 0, 1, 0, 1, 0); }, ""},
      {{"-rRZd"}, [](Options& o) { reports(o, 1, 0, 1, 0, 1); }, ""},
      {{"-rx"}, [](Options& o) { reports(o, 0, 0, 0, 0, 0); }, ""},
      {{"-rax"},
       [](Options& o) { reports(o, 0, 0, 0, 0, 0); },
       "all reports selected\n"},
      {{"-rx", "-rt"}, [](Options& o) { reports(o, 0, 0, 0, 1, 0); }, ""},
      {{"-rx", "-r"}, [](Options& o) { reports(o, 0, 0, 0, 0, 0); }, ""},
      {{"-raA"},
       [](Options& o) { reports(o, 2, 2, 2, 2, 2); },
       "all reports selected\nall reports selected\n"},
      {{"-rtt"}, [](Options& o) { reports(o, 0, 0, 0, 2, 0); }, ""},
      // -z: atoi, taken as a signed 16-bit number and widened with its sign.
      {{"-z5"}, [](Options& o) { o.zero_threshold = 5; }, ""},
      {{"-zabc"}, [](Options&) {}, ""},
      {{"-z5", "-zx"}, [](Options&) {}, ""},
      {{"-z5", "-z"}, [](Options& o) { o.zero_threshold = 5; }, ""},
      {{"-z40000"}, [](Options& o) { o.zero_threshold = 4294941760u; }, ""},
      {{"-z-1"}, [](Options& o) { o.zero_threshold = 4294967295u; }, ""},
      {{"-z65541"}, [](Options& o) { o.zero_threshold = 5; }, ""},
      {{"-z 12x"}, [](Options& o) { o.zero_threshold = 12; }, ""},
      // -t takes the rest of the command line.
      {{"-tMy", "Title", "-k"},
       [](Options& o) { o.title = "My Title -k"; },
       ""},
      {{"-t", "My", "Title", "-k"},
       [](Options& o) { o.title = "My Title -k"; },
       ""},
      {{"-tA", "", "B"}, [](Options& o) { o.title = "A  B"; }, ""},
      {{"-tA", ""}, [](Options& o) { o.title = "A "; }, ""},
      {{"-t"}, [](Options&) {}, ""},
      {{"-t", std::string(200, 'a'), std::string(100, 'b')},
       [](Options& o) {
         // The title is cut at 255 bytes: 200 from the first word, 1 for the blank that joins them
         // and 54 of the 100 in the second.
         o.title = std::string(200, 'a') + " " + std::string(54, 'b');
       },
       ""},
      // Unknown switches and words after the first argument.
      {{"-j", "-", "/", "-\xe9"},
       errors,
       "unknown command line switch: -j\n"
       "unknown command line switch: -\n"
       "unknown command line switch: /\n"
       "unknown command line switch: -\xe9\n"},
      // The first argument names the log, as a pattern, kept as given.
      {{"vorn?.log"},
       [](Options& o) {
         // The pattern itself is stored, not the name of the file it matched.
         o.log_name = as_kept("vorn?.log");
         o.log_named = 1;
       },
       ""},
      {{"vorn1.LOG", "vorn1.log"},
       [](Options& o) {
         o.log_name = as_kept("vorn1.LOG");
         o.log_named = 1;
         o.command_line_errors = true;
       },
       "unknown command line argument: vorn1.log\n"},
      {{"-rt", "Vorn1.log"},
       [](Options& o) {
         // The file exists, but the word stands second, and only the first argument can name the
         // log.
         reports(o, 0, 0, 0, 1, 0);
         o.command_line_errors = true;
       },
       "unknown command line argument: Vorn1.log\n"},
      // Everything at once; later switches override earlier ones.
      {{"vorn*", "-aa.bbs", "-ab.bbs", "-dc", "-f*", "-il", "-k", "-lo", "-md",
        "-nn", "-oR", "-q", "-rd", "-sa", "-uU", "-w", "-xX", "-z9", "-tT"},
       [](Options& o) {
         o.log_name = as_kept("vorn*");
         o.log_named = 1;
         o.areas_name = as_kept("b.bbs");
         o.dupe_sort = 'C';
         o.filler = '*';
         o.history_in = 1;
         // In -il the l is the glued file name, not a second switch, just as the o in -lo names
         // the output history.
         o.history_in_name = "l";
         o.delete_logs = 1;
         o.history_out = 1;
         o.history_out_name = "o";
         o.message_mode = 1;
         o.msg_dir = as_kept("d");
         o.net_sort = 'N';
         o.report_name = "R";
         // With both -m and -o given, the two destinations stand side by side: message_mode is 1
         // and report_to_file is 1 as well.
         o.report_to_file = 1;
         o.debug_level = 1;
         reports(o, 0, 0, 1, 0, 0);
         o.area_sort = 'A';
         o.from_name = "U";
         o.show_outbound = 1;
         o.to_name = "X";
         o.zero_threshold = 9;
         // The -t has to come last in this command line, as it would swallow any switch placed
         // after it.
         o.title = "T";
       },
       ""},
  };
  for (const Case& c : cases) {
    std::string label;
    // Brackets around the arguments keep empty ones and those holding blanks apart in a failure
    // message.
    for (const std::string& a : c.args) label += "[" + a + "] ";
    std::vector<std::string> args = {"rendo"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Options and Console are new for each case, since switches that count up and captured text
    // would otherwise carry over into the next one.
    Options parsed;
    Console console;
    parse_command_line(args, &parsed, console);
    Options expected;
    // States just what the switches change; the default destination is added afterwards, so a case
    // without -o need not mention it.
    c.expect(expected);
    // Without -o and -m the report goes to the report file.
    if (expected.message_mode == 0) expected.report_to_file = 1;
    EXPECT_EQ(describe(parsed), describe(expected)) << label;
    EXPECT_EQ(console.captured(), c.console) << label;
  }
}

TEST(ParseCommandLine, AbsoluteLogPathIsAWord) {
  ScratchDir scratch;
  write_file("vorn.log", "");
  // On POSIX this path begins with '/', which also introduces switches. The further slashes in it
  // mark it as a path, while the /k after it, with a single slash, must still act as a switch.
  const std::string path = scratch.path() + "/vorn.log";
  Options o;
  Console console;
  parse_command_line({"rendo", path, "/k"}, &o, console);
  EXPECT_EQ(o.log_name, as_kept(path));
  EXPECT_EQ(o.log_named, 1);
  EXPECT_EQ(o.delete_logs, 1);
  EXPECT_EQ(console.captured(), "");
}

// POSIX: an argument beginning with '/' that holds a second '/' is a path;
// on Windows every argument that begins with '/' is a switch.
TEST(ParseCommandLine, SlashArgumentHoldingASecondSlash) {
  ScratchDir scratch;
  write_file("VORN.LOG", "");
  Options o;
  Console console;
  parse_command_line({"rendo", "VORN.LOG", "/o/reports/x.rpt"}, &o, console);
  if (testing::kOnWindows) {
    // Read as the switch /o with the rest glued on as its value, which is upper-cased on Windows.
    EXPECT_EQ(o.report_name, "/REPORTS/X.RPT");
    EXPECT_EQ(console.captured(), "");
  } else {
    // Taken as a word in second place, the argument is refused and the default report name stays.
    EXPECT_EQ(o.report_name, "RENDO.RPT");
    EXPECT_EQ(console.captured(),
              "unknown command line argument: /o/reports/x.rpt\n");
  }
  if (testing::kOnWindows) return;
  // As the first argument the path is tried as a log name, and with no such file the program ends
  // with status 1.
  expect_exit(1, [&] {
    parse_command_line({"rendo", "/no/such/dir/vorn.log"}, &o, console);
  });
  // The console is the one from the first call, so its captured text still begins with the earlier
  // message.
  EXPECT_EQ(console.captured(),
            "unknown command line argument: /o/reports/x.rpt\n"
            "unable to locate file matching (/no/such/dir/vorn.log)\n");
}

// Covers the ways parsing ends the program: no arguments, a request for help, a refused sort or
// report letter, and a log that cannot be found. Asking for help gives status 0, even after
// another switch as in {"-q", "h"}; the refusals give 1. An empty first argument counts as a log
// name that matches nothing.
TEST(ParseCommandLine, EndingCases) {
  ScratchDir scratch;
  write_file("VORN.LOG", "");
  struct Ending {
    std::vector<std::string> args;
    int status;
    std::string console_start;  // what comes before the usage text
  };
  const Ending cases[] = {
      {{}, 0, "Usage: RENDO [logfile]"},
      {{"HELP"}, 0, "Usage: Rendo [Logfile]"},
      {{"-q", "h"}, 0, "Usage: Rendo [Logfile]"},
      {{"-Hxyz"}, 0, "Usage: Rendo [Logfile]"},
      {{"/?"}, 0, "Usage: Rendo [Logfile]"},
      {{"-dX"}, 1, "Dupe report sort order must be C|N\nUsage: RENDO"},
      {{"-rtq"}, 1, "Report selection must be D|N|R|T|Z|A|X\nUsage: RENDO"},
      {{"absent.log"}, 1, "unable to locate file matching (absent.log)\n"},
      {{""}, 1, "unable to locate file matching ()\n"},
  };
  for (const Ending& c : cases) {
    std::vector<std::string> args = {"rendo"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.console_start);
    Options o;
    Console console;
    // The program's end is thrown as an exception, so control comes back here and the console can
    // still be examined.
    expect_exit(c.status, [&] { parse_command_line(args, &o, console); });
    // Only the beginning is compared, which leaves the wording of the usage texts free to change.
    // Output shorter than expected makes substr return less and the comparison fail.
    EXPECT_EQ(console.captured().substr(0, c.console_start.size()),
              c.console_start);
  }
}

TEST(FindKeyword, WholeWordIgnoringCase) {
  // The entries mix lower and upper case, so finding "H" by "h" shows that case is ignored in the
  // table as well as in the word looked up.
  const std::vector<std::string_view> table = {"help", "?", "H"};
  EXPECT_EQ(find_keyword(table, "help"), 1);
  EXPECT_EQ(find_keyword(table, "HeLP"), 1);
  EXPECT_EQ(find_keyword(table, "?"), 2);
  EXPECT_EQ(find_keyword(table, "h"), 3);
  // Neither a shortened nor a lengthened keyword may match, and an empty word matches nothing.
  EXPECT_EQ(find_keyword(table, "hel"), -1);
  EXPECT_EQ(find_keyword(table, "helpx"), -1);
  EXPECT_EQ(find_keyword(table, ""), -1);
  EXPECT_EQ(find_keyword({}, "help"), -1);
}

}  // namespace
}  // namespace rendo
