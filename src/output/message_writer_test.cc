/*
 * Runs the message series and the header builder against real files and compares names, bytes and
 * console text. A test typically sets up a ReportEnv, puts messages in a directory, parses an -m
 * switch and only then builds a MessageSeries on the environment's options and console. Expected
 * part numbers count on each environment starting in an empty working directory, where the first
 * part is number 2. Names are built with helpers such as message_file and as_kept, since their
 * spelling differs between systems.
 */
#include "output/message_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "testing/report_fixture.h"
#include "testing/system.h"

namespace rendo {
namespace {

using testing::as_kept;
using testing::directory_names;
using testing::expect_exit;
using testing::file_exists;
using testing::message_file;
using testing::message_path;
using testing::native_separators;
using testing::read_file;
using testing::ReportEnv;
using testing::write_file;

// Seconds since 1970, as text for set_clock: 7746 whole days and 52672 seconds, which is 14:37:52
// in UTC.
constexpr const char* k18Mar1991_143752 = "669307072";

// Reads two bytes, low one first. The casts matter where char is signed: the low byte 0xFD of
// 29949 would otherwise turn negative and set all the upper bits.
unsigned u16_at(const std::string& bytes, size_t offset) {
  return static_cast<unsigned char>(bytes[offset]) |
         static_cast<unsigned char>(bytes[offset + 1]) << 8;
}

// A text field: its text, and NULs up to its full width.
void expect_field(const std::string& bytes, size_t offset, size_t width,
                  const std::string& text) {
  // Strictly less, so that at least one NUL must follow the text. A failed ASSERT leaves only this
  // helper; the calling test goes on.
  ASSERT_LT(text.size(), width);
  EXPECT_EQ(bytes.substr(offset, text.size()), text) << "at " << offset;
  EXPECT_EQ(bytes.substr(offset + text.size(), width - text.size()),
            std::string(width - text.size(), '\0'))
      << "at " << offset;
}

// The header of part `part_number` written at `epoch`.
std::string header_at(const char* epoch, int16_t part_number) {
  // The clock is set before local_now() is read, so the stamp depends on `epoch` alone and not on
  // when the test runs.
  ReportEnv env;
  env.set_clock(epoch);
  auto header = message_header("", "", "", {}, part_number, local_now());
  return std::string(header.begin(), header.end());
}

// Makes one complete part with no text: a header and the closing NUL. The empty address leaves net
// and node at 0.
void open_and_close(MessageSeries& series, std::string_view title = "") {
  series.open_part(title, {});
  series.close_part();
}

// An empty directory and one holding only ABC.MSG give different names. With no file the highest
// number stays at its starting 1, so 2 follows; a file found first sets it even to 0 or below, so
// ABC.MSG leads to 1 and -3.MSG to -2.
TEST(MessageNumberTest, NextNameFollowsTheHighestNumberInTheDirectory) {
  const struct {
    std::vector<std::string> present;
    std::string next;
  } cases[] = {
      {{}, "2.MSG"},
      {{"1.MSG", "2.MSG", "3.MSG", "4.MSG", "5.MSG", "17.MSG"}, "18.MSG"},
      {{"17.msg", "9.Msg"}, "18.MSG"},  // the search ignores case
      {{"ABC.MSG"}, "1.MSG"},           // no digits read as 0
      {{"007.MSG", "README.TXT", "99.MSX"}, "8.MSG"},
      {{"-3.MSG"}, "-2.MSG"},
      {{"12abc.MSG"}, "13.MSG"},
      {{"70000.MSG"}, "4465.MSG"},        // 16 bits: 70000 - 65536
      {{"40000.MSG", "5.MSG"}, "6.MSG"},  // 40000 is negative in 16 bits
      {{"32767.MSG"}, "32768.MSG"},       // the increment is not cut back
  };
  // Every row gets an environment of its own, so that messages of one row cannot raise the number
  // in the next.
  for (const auto& c : cases) {
    ReportEnv env;
    std::filesystem::create_directory("msgs");
    for (const std::string& name : c.present) write_file("msgs/" + name, "");
    env.parse({"-mmsgs"});
    MessageSeries series(env.options, env.console);
    open_and_close(series);
    // The file is spelled with the system's extension (in lower case on
    // POSIX), and named so.
    const std::string number = c.next.substr(0, c.next.find('.'));
    // Looks for the exact spelling in the listing, which an existence check could not tell apart
    // on a file system that ignores case.
    const std::vector<std::string> names = directory_names("msgs");
    EXPECT_NE(std::find(names.begin(), names.end(), message_file(number)),
              names.end())
        << c.next;
    EXPECT_EQ(series.path(),
              native_separators(as_kept("msgs/")) + message_file(number));
  }
}

// Counting the directory would give 99, and reading past the leading dot would give 50; the
// expected 4 rules out both.
TEST(MessageNumberTest, OnlyPlainFilesCount) {
  ReportEnv env;
  std::filesystem::create_directories("msgs/99.MSG");
  write_file("msgs/.50.MSG", "");
  write_file("msgs/4.MSG", "");
  env.parse({"-mmsgs"});
  MessageSeries series(env.options, env.console);
  EXPECT_EQ(series.find_last_message_number(), 4);
  EXPECT_EQ(series.last_msg_number(), 4);
}

// On Windows a hidden or system message is a file all the same: its number
// is taken, and the next part must not try to create it.
TEST(MessageNumberTest, HiddenAndSystemMessagesCountOnWindows) {
  if (!testing::kOnWindows) GTEST_SKIP() << "Windows file attributes";
  ReportEnv env;
  std::filesystem::create_directory("msgs");
  write_file("msgs/13.MSG", "");
  write_file("msgs/14.MSG", "");
  ASSERT_TRUE(testing::set_hidden("msgs/14.MSG"));
  write_file("msgs/15.MSG", "");
  ASSERT_TRUE(testing::set_system("msgs/15.MSG"));
  env.parse({"-mmsgs"});
  MessageSeries series(env.options, env.console);
  open_and_close(series);
  // With the system message overlooked, the highest number would be 14 and the next part would run
  // into the existing 15.MSG.
  EXPECT_EQ(series.last_msg_number(), 15);
  EXPECT_TRUE(file_exists("msgs/16.MSG"));
  EXPECT_EQ(env.console_output(),
            "writing message part 1 to MSGS\\16.MSG []\n");
}

// The second part must be 11 and not 3: the number comes from a new scan at each opening, not from
// a count kept since the first part. The third then follows the series' own 11.
TEST(MessageNumberTest, EachPartScansTheDirectoryAgain) {
  ReportEnv env;
  std::filesystem::create_directory("msgs");
  env.parse({"-mMSGS"});
  MessageSeries series(env.options, env.console);
  open_and_close(series, "Runtime Statistics");
  write_file("msgs/10.MSG", "");  // another program posts meanwhile
  open_and_close(series, "Runtime Statistics");
  open_and_close(series, "Runtime Statistics");
  EXPECT_TRUE(file_exists("msgs/2.msg"));
  EXPECT_TRUE(file_exists("msgs/11.msg"));
  EXPECT_TRUE(file_exists("msgs/12.msg"));
  // The directory as given, the file as created.
  auto writing = [](int part, std::string_view number) {
    return format("writing message part %d to ", part) +
           native_separators("MSGS/") + message_file(number) +
           " [Runtime Statistics]\n";
  };
  EXPECT_EQ(env.console_output(),
            writing(1, "2") + writing(2, "11") + writing(3, "12"));
}

TEST(MessageDirectoryTest, SeparatorIsAddedOnlyWhenMissing) {
  // The separator appended is the system's ('/' on POSIX, '\\' on
  // Windows).
  const std::string sep(1, kPathSeparator);
  // A trailing '/' or '\\' is expected to count as a separator on every system, so neither gets a
  // second one. Only the added separator is the system's own.
  const struct {
    std::string dir;
    std::string completed;
  } cases[] = {{"MSGS", "MSGS" + sep},
               {"MSGS/", "MSGS/"},
               {"C:\\MSG\\COORD\\", "C:\\MSG\\COORD\\"},
               {"C:\\MSG\\COORD", "C:\\MSG\\COORD" + sep},
               {"", ""},
               // A drive alone is its current directory on Windows; on
               // POSIX "C:" is a directory name like any other.
               {"C:", testing::kOnWindows ? "C:" : "C:" + sep}};
  for (const auto& c : cases) {
    EXPECT_EQ(message_directory(c.dir), c.completed) << c.dir;
  }
}

// The empty value is an argument of its own after -m. The second part finds the first in the
// working directory and becomes 3, so scan and creation look in the same place; the console shows
// the bare file name.
TEST(MessageDirectoryTest, EmptyDirectoryMeansTheWorkingDirectory) {
  ReportEnv env;
  env.parse({"-m", ""});
  MessageSeries series(env.options, env.console);
  open_and_close(series);
  open_and_close(series);
  EXPECT_TRUE(file_exists("2.msg"));
  EXPECT_TRUE(file_exists("3.msg"));
  EXPECT_EQ(env.console_output(), "writing message part 1 to " +
                                      message_file("2") +
                                      " []\n"
                                      "writing message part 2 to " +
                                      message_file("3") + " []\n");
}

// -m with a drive alone writes into that drive's current directory, as
// "-oC:DAY.RPT" names a file there: nothing comes between the colon and
// the number.
TEST(MessageDirectoryTest, DriveAloneIsItsCurrentDirectory) {
  if (!testing::kOnWindows) GTEST_SKIP() << "drives are Windows'";
  ReportEnv env;
  const std::string drive =
      std::filesystem::current_path().string().substr(0, 2);
  // A current directory on a network share begins with two backslashes and has no drive letter;
  // the test stops there, since the rest needs one.
  ASSERT_EQ(drive[1], ':');
  // Puts the highest number in the current directory at 5, so that 6.MSG appears only if the scan
  // reads that directory.
  write_file("5.MSG", "");
  env.parse({"-m" + drive});
  MessageSeries series(env.options, env.console);
  open_and_close(series);
  EXPECT_TRUE(file_exists("6.MSG"));
  EXPECT_EQ(env.console_output(),
            "writing message part 1 to " + as_kept(drive) + "6.MSG []\n");
}

TEST(MessageDirectoryTest, DirectoryNamedInAnotherCaseIsFound) {
  ReportEnv env;
  std::filesystem::create_directories("Fido/Msg");
  // The 7 here tells whether the scan reached this directory: without it the new part would be 2
  // and not 8.
  write_file("Fido/Msg/7.msg", "");
  env.parse({"-mfido/msg"});
  MessageSeries series(env.options, env.console);
  open_and_close(series);
  EXPECT_TRUE(file_exists("Fido/Msg/8.msg"));
  // The directory as typed, then the separator the program adds.
  EXPECT_EQ(env.console_output(),
            "writing message part 1 to " + as_kept("fido/msg") +
                std::string(1, kPathSeparator) + message_file("8") + " []\n");
}

// The collision is built from the 16-bit reading: the scan takes 32767 as the highest number, the
// next name is 32768, and that file is already there in one of three spellings.
TEST(MessageCreateTest, ExistingNameIsNeverReplaced) {
  // 32768 reads as -32768, so 32767 is the highest number and 32768 the
  // next: taken in every case.
  for (const char* taken : {"32768.msg", "32768.MSG", "32768.Msg"}) {
    ReportEnv env;
    std::filesystem::create_directory("MSGS");
    write_file("MSGS/32767.MSG", "");
    write_file(std::string("MSGS/") + taken, "keep");
    env.parse({"-mmsgs"});
    MessageSeries series(env.options, env.console);
    expect_exit(1, [&] { series.open_part("", {}); });
    EXPECT_EQ(env.console_output(), "Could not create message in " +
                                        native_separators(as_kept("msgs/")));
    EXPECT_EQ(read_file(std::string("MSGS/") + taken), "keep");
    // Still two entries: where names differing in case can stand side by side, a new 32768 next to
    // the old one would make three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("MSGS"),
                            std::filesystem::directory_iterator()),
              2)
        << taken;
    EXPECT_FALSE(series.is_open());
  }
}

// The directory is not made on demand. The part is counted only after its file has been created,
// so the number stays 0.
TEST(MessageCreateTest, MissingDirectoryFails) {
  ReportEnv env;
  env.parse({"-mnowhere"});
  MessageSeries series(env.options, env.console);
  EXPECT_THROW(series.open_part("", {}), ExitProgram);
  EXPECT_EQ(env.console_output(), "Could not create message in " +
                                      native_separators(as_kept("nowhere/")));
  EXPECT_EQ(series.part_number(), 0);
}

// A run that fails takes back every part it made, the open one too, and
// says so once, on a line of its own; the parts that were there before, and
// those another program posted meanwhile, stay. A part it cannot remove
// (here something else has taken its name) is named.
TEST(MessageTakeBackTest, EveryPartOfTheRunGoes) {
  ReportEnv env;
  std::filesystem::create_directory("msgs");
  write_file("msgs/1.MSG", "before");
  env.parse({"-mmsgs"});
  MessageSeries series(env.options, env.console);
  open_and_close(series);
  write_file("msgs/3.MSG", "another program's");
  open_and_close(series);
  series.open_part("", {});
  series.write("open");
  // Leaves the console in the middle of a line, so take_back() has to end that line before its own
  // message; the expected text has the line break after "Could not create".
  env.console.write("Could not create");
  series.take_back();
  EXPECT_FALSE(series.is_open());
  EXPECT_EQ(directory_names("msgs"),
            (std::vector<std::string>{"1.MSG", "3.MSG"}));
  const std::string msgs = as_kept("msgs");
  const std::string removing = "removing this run's messages from " +
                               native_separators(msgs + "/") + "\n";
  EXPECT_EQ(env.console_output(),
            "writing message part 1 to " + message_path(msgs, "2") +
                " []\n"
                "writing message part 2 to " +
                message_path(msgs, "4") +
                " []\n"
                "writing message part 3 to " +
                message_path(msgs, "5") + " []\nCould not create\n" + removing);
  // Taken back once only.
  series.take_back();
  // Searches on from just behind the first "removing". The second call finds no parts left and
  // returns without printing.
  EXPECT_EQ(env.console_output().find(
                "removing", env.console_output().find("removing") + 1),
            std::string::npos);

  ReportEnv other;
  std::filesystem::create_directory("msgs");
  other.parse({"-mmsgs"});
  MessageSeries taken(other.options, other.console);
  // Becomes part 2 only because this environment starts empty; with the 1.MSG and 3.MSG from above
  // it would be 4.
  open_and_close(taken);
  std::filesystem::remove("msgs/" + message_file("2"));
  // The entry inside keeps the directory from being deleted as an empty one. Something therefore
  // still stands under the part's name, which is the case that take_back() reports; a name simply
  // gone would pass in silence.
  std::filesystem::create_directories("msgs/" + message_file("2") + "/x");
  taken.take_back();
  EXPECT_EQ(other.console_output(),
            "writing message part 1 to " + message_path(msgs, "2") + " []\n" +
                removing + "cannot delete message part " +
                message_path(msgs, "2") + "\n");
}

// A part that ends inside a line gets its line end before the NUL: a tosser
// appends its SEEN-BY lines there, which must start a line.
TEST(MessageTakeBackTest, PartEndsOnACompleteLine) {
  ReportEnv env;
  std::filesystem::create_directory("msgs");
  env.parse({"-mmsgs"});
  MessageSeries series(env.options, env.console);
  // The three texts become messages 2, 3 and 4. The first needs a line end added, the second has
  // one, and the empty one must add nothing, not even a line end, before the NUL.
  for (const char* text : {"open", "ended\r", ""}) {
    series.open_part("", {});
    series.write(text);
    series.close_part();
  }
  // Text starts behind the 190-byte header. The lengths are given because a string built from the
  // literal alone would stop at the NUL.
  EXPECT_EQ(read_file("msgs/" + message_file("2")).substr(190),
            std::string("open\r\0", 6));
  EXPECT_EQ(read_file("msgs/" + message_file("3")).substr(190),
            std::string("ended\r\0", 7));
  EXPECT_EQ(read_file("msgs/" + message_file("4")).substr(190),
            std::string("\0", 1));
  series.keep();
}

// Goes through the report sink rather than calling message_header() directly, so the parser, the
// series and the header are checked together on the bytes of a finished file.
TEST(MessageHeaderTest, FieldsOfPartThree) {
  ReportEnv env;
  env.set_clock(k18Mar1991_143752);
  std::filesystem::create_directory("msgs");
  // The underscores in the -u name are expected as blanks in the header.
  env.parse({"-mmsgs", "-uSysop_of_the_node", "-xCoordinator"});
  // The zone shows only in the subject text; the header's number fields take net and node.
  env.sink.set_system_address({"2:250/10", 2, 250, 10});
  env.sink.mark_header_written();  // the header block is tested elsewhere
  env.sink.set_report_title("Inbound Distribution Statistics");
  // Closing after each text makes the next one open a new part. Two parts take the numbers 2 and
  // 3, so the part examined below is part 3 in file 4.
  for (int part = 1; part <= 2; ++part) {
    env.sink.report_text("x");
    env.sink.message_close_part();
  }
  env.sink.report_text("line");
  env.sink.report_end_line();
  env.sink.message_close_part();

  const std::string m = read_file("msgs/4.msg");
  // 190 bytes of header, 5 for "line" with its carriage return, and 1 for the NUL. The later reads
  // at fixed offsets depend on this size, hence ASSERT.
  ASSERT_EQ(m.size(), 190u + 5 + 1);
  expect_field(m, 0, 36, "Sysop of the node");
  expect_field(m, 36, 36, "Coordinator");
  expect_field(m, 72, 72,
               "(part 3) Inbound Distribution Statistics for 2:250/10");
  expect_field(m, 144, 20, "18 Mar 91  14:33:53");
  // Like cost and the two reply fields, never written by message_header(): the 0 comes from the
  // zeroed array.
  EXPECT_EQ(u16_at(m, 164), 0u);    // times read
  EXPECT_EQ(u16_at(m, 166), 10u);   // destination node
  EXPECT_EQ(u16_at(m, 168), 10u);   // origin node
  EXPECT_EQ(u16_at(m, 170), 0u);    // cost
  EXPECT_EQ(u16_at(m, 172), 250u);  // origin net
  EXPECT_EQ(u16_at(m, 174), 250u);  // destination net
  // 11 years after 1980: 11*512 + 3*32 + 18 = 5746. The same date and time are stored twice, at
  // 176 and again at 180.
  EXPECT_EQ(u16_at(m, 176), 5746u);
  EXPECT_EQ(u16_at(m, 178), 29754u);
  EXPECT_EQ(u16_at(m, 180), 5746u);
  EXPECT_EQ(u16_at(m, 182), 29754u);
  EXPECT_EQ(u16_at(m, 184), 0u);  // reply to
  EXPECT_EQ(static_cast<unsigned char>(m[186]), 0x00);
  EXPECT_EQ(static_cast<unsigned char>(m[187]), 0x01);  // local, little-endian
  EXPECT_EQ(u16_at(m, 188), 0u);                        // next reply
  EXPECT_EQ(m.substr(190), std::string("line\r") + '\0');
  std::string parts;
  for (int part = 1; part <= 3; ++part) {
    parts += format("writing message part %d to ", part) +
             native_separators(as_kept("msgs/")) +
             message_file(std::to_string(part + 1)) +
             " [Inbound Distribution Statistics]\n";
  }
  EXPECT_EQ(env.console_output(), parts);
}

// Only the last digit of the part number counts, so 12 gives 2 and 20 gives 0. Seconds are stored
// halved: 53 and 52 both become 26, and parts 3 and 12 differ in the stored time by their minutes
// alone.
TEST(MessageHeaderTest, PartNumberDigitReplacesMinuteAndSecondUnits) {
  const struct {
    int16_t part;
    const char* text;
    unsigned time;
  } cases[] = {
      {3, "18 Mar 91  14:33:53", 29754},   // 14*2048 + 33*32 + 53/2
      {12, "18 Mar 91  14:32:52", 29722},  // 14*2048 + 32*32 + 52/2
      {20, "18 Mar 91  14:30:50", 29657},  // 14*2048 + 30*32 + 50/2
      {9, "18 Mar 91  14:39:59", 29949},   // 14*2048 + 39*32 + 59/2
  };
  for (const auto& c : cases) {
    const std::string m = header_at(k18Mar1991_143752, c.part);
    expect_field(m, 144, 20, c.text);
    EXPECT_EQ(u16_at(m, 178), c.time) << c.part;
    EXPECT_EQ(u16_at(m, 182), c.time) << c.part;
  }
}

// The 2001 row stays within 16 bits. For 1979 the year term is -512, and -512 + 12*32 + 31 = -97
// is stored as 65439. Part 1 turns the units of minute and second into 1, so 09:08:07 reads
// 09:01:01.
TEST(MessageHeaderTest, DateStampsOutsideTheDosRangeWrap) {
  const struct {
    const char* epoch;
    const char* text;
    unsigned date, time;
  } cases[] = {
      {"991732087",  // 5 Jun 2001 09:08:07
       "05 Jun 01  09:01:01", 21u * 512 + 6 * 32 + 5, 9u * 2048 + 1 * 32 + 0},
      {"315532798",  // 31 Dec 1979 23:59:58
       "31 Dec 79  23:51:51", 65536u - 512 + 12 * 32 + 31,
       23u * 2048 + 51 * 32 + 25},
  };
  for (const auto& c : cases) {
    const std::string m = header_at(c.epoch, 1);
    expect_field(m, 144, 20, c.text);
    EXPECT_EQ(u16_at(m, 176), c.date) << c.epoch;
    EXPECT_EQ(u16_at(m, 178), c.time) << c.epoch;
  }
}

TEST(MessageHeaderTest, TextFieldsAreCutToTheirWidth) {
  ReportEnv env;
  // The 40 letters after -u exceed the name limit of 35, while the 35 after -x just meet it. Both
  // fill a 36-byte field up to its final NUL.
  env.parse(
      {"-m", "", "-u" + std::string(40, 'F'), "-x" + std::string(35, 'T')});
  const Options& o = env.options;
  const SystemAddress system{"2:250/10"};
  auto h = message_header(o.from_name, o.to_name, std::string(71, 'S'), system,
                          12, local_now());
  const std::string m(h.begin(), h.end());
  // One NUL must remain even in a full field, which expect_field checks by asking for text shorter
  // than the width.
  expect_field(m, 0, 36, std::string(35, 'F'));
  expect_field(m, 36, 36, std::string(35, 'T'));
  // "(part 12) " takes 10 of the 71 characters, so 61 of the title's letters remain and the
  // address is cut off entirely.
  expect_field(m, 72, 72, ("(part 12) " + std::string(71, 'S')).substr(0, 71));

  h = message_header(o.from_name, o.to_name,
                     "Inbound Distribution Statistics (continued)", system, 12,
                     local_now());
  const std::string n(h.begin(), h.end());
  // This subject has 66 characters, five fewer than the field can hold, so the address survives
  // whole even with a two-digit part number.
  expect_field(n, 72, 72,
               "(part 12) Inbound Distribution Statistics (continued) for "
               "2:250/10");
}

}  // namespace
}  // namespace rendo
