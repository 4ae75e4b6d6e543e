// The formats of today's tossers and mailers: which first lines tell
// which format, and what each kind of line decodes into, line by line as
// the logs of the CrashMail example and the hpt fixtures write them.
#include "logread/log_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/fido_address.h"

namespace rendo {
namespace {

// Rows go straight to detect_log_format, with no decoder. A row may end in a line end or not, and
// the text after the stamp may be empty, as in "? 01-Jan-99 23:59:59 " with its last blank. The
// near misses mostly differ from a real first line in one detail, so a looser match in the
// detector shows up here as a Vorn log taken for another format.
TEST(LogFormatTest, TheFirstLineTellsTheFormatAndAnyOtherIsVorn) {
  struct Case {
    const char* line;
    LogFormat format;
  };
  const Case cases[] = {
      {"= 13-Mar-26 02:00:00 Creating new dupe file /x\n",
       LogFormat::kCrashMail},
      {"- 13-Mar-26 02:00:00 CrashMail II 1.7 started successfully!",
       LogFormat::kCrashMail},
      {"? 01-Jan-99 23:59:59 \n", LogFormat::kCrashMail},
      {"----------  Fri 13 Mar 2026, hpt/lnx 1.9.0-cur\n", LogFormat::kHpt},
      {"  13 Mar 01:58:00 [10123] BEGIN, binkd/1.1a-115/Linux\n",
       LogFormat::kBinkd},
      {"+ 13 Mar 02:10:00 [10142] rcvd: x.pkt (1, 1.00 CPS, 1:2/3@f)\n",
       LogFormat::kBinkd},
      // Near misses are Vorn's, as every log was before.
      {"Begin 12-27-1993 02:00:06 Vorn/386 v2.10 TOSS SCAN\n",
       LogFormat::kVorn},
      {"= 13-mar-26 02:00:00 lower-case month\n", LogFormat::kVorn},
      {"= 13-Mar-26 02:00:00\n", LogFormat::kVorn},    // no blank after
      {"= 13-Mar-26 24:00:00 x\n", LogFormat::kVorn},  // no such hour
      {"x 13-Mar-26 02:00:00 unknown category\n", LogFormat::kVorn},
      {"=  13-Mar-26 02:00:00 two blanks\n", LogFormat::kVorn},
      {"----------  Fri 13 Mar 2026, fastecho/1\n", LogFormat::kVorn},
      {"---------- Fri 13 Mar 2026, hpt/lnx\n", LogFormat::kVorn},
      {"  13 Mar 01:58:00 10123 no brackets\n", LogFormat::kVorn},
      {"  13 Mar 01:58:00 [] no pid\n", LogFormat::kVorn},
      {"+ E FIDO.GENERAL ........ 12 (Sent=24) (Dupes=1)\n", LogFormat::kVorn},
      {"", LogFormat::kVorn},
  };
  // The failing line is streamed into the message, since the row's position in the table is not
  // reported.
  for (const Case& c : cases) {
    EXPECT_EQ(detect_log_format(c.line), c.format) << c.line;
  }
}

// The logs spell one link in several ways, so link_address must bring them to one key or its
// counts would be split. Point 0 and the domain are dropped, "1:234/7.0@fidonet" becoming
// "1:234/7", but a real point stays: "1:234/7.10" ends in a 0 too and must not lose it.
TEST(LogFormatTest, AddressesOfEveryLogNameOneLink) {
  EXPECT_TRUE(is_fido_address("1:234/7"));
  EXPECT_TRUE(is_fido_address("1:234/7.0"));
  // The domain is optional, but an "@" or "." with nothing after it makes the text no address, as
  // does anything following it.
  EXPECT_TRUE(is_fido_address("1:234/7@fidonet"));
  EXPECT_TRUE(is_fido_address("2:250/100.3@fidonet"));
  EXPECT_FALSE(is_fido_address("234/7"));
  EXPECT_FALSE(is_fido_address("1:234/"));
  EXPECT_FALSE(is_fido_address("1:234/7."));
  EXPECT_FALSE(is_fido_address("1:234/7@"));
  EXPECT_FALSE(is_fido_address("1:234/7 x"));
  EXPECT_EQ(link_address("1:234/7.0"), "1:234/7");
  EXPECT_EQ(link_address("1:234/7@fidonet"), "1:234/7");
  EXPECT_EQ(link_address("1:234/7.0@fidonet"), "1:234/7");
  EXPECT_EQ(link_address("1:234/7.10"), "1:234/7.10");
  EXPECT_EQ(link_address("1:234/7.3@fidonet"), "1:234/7.3");
}

// What one line decodes into, as a test reads it.
struct Decoded {
  LineKind kind = LineKind::kNone;
  uint8_t flags = 0;
  // What the three numbers mean depends on the kind. For kAreaTossed, n[0] is messages and n[2]
  // dupes; for kRunTotals, n[0] is messages written or exported, n[1] duplicates and n[2]
  // netmails; for kReceived, n[0] is the file's size and n[1] its sort.
  uint32_t n[3] = {0, 0, 0};
  // Copies, because the decoded tag may lie in the buffer local to decode() and the date in the
  // decoder, where the next dated line can overwrite it.
  std::string tag, origin, date;
  uint32_t seconds = 0;
  uint32_t proves = 0;
};

// Runs one line through decode_line, the entry that chooses by format. The decoder belongs to the
// caller and keeps its day and run state between calls, so a test that shares one decoder depends
// on the order of its lines.
Decoded decode(LogDecoder* d, const std::string& line) {
  std::string buffer;
  DecodedLine out;
  decode_line(d, line, &buffer, &out);
  Decoded r;
  r.kind = out.event.kind;
  r.flags = out.event.flags;
  for (int i = 0; i < 3; ++i) r.n[i] = out.event.n[i];
  r.tag = std::string(out.tag);
  r.origin = std::string(out.origin);
  // Date and seconds are taken over only from a dated line. An empty date in a test therefore
  // means that the line was not dated, whatever day the decoder still holds.
  if (out.event.flags & kDated) {
    r.date = std::string(out.date);
    r.seconds = out.seconds;
  }
  r.proves = out.proves;
  return r;
}

struct LineCase {
  const char* text;  // after the stamp
  LineKind kind;
  uint32_t n0, n1, n2;
  const char* tag;  // or the origin of a packet
  // The level n is compared as the bits crashmail_level(n) gives: 3 becomes (1 << 3) - 1 = 7,
  // which covers levels 1 to 3.
  int level;        // the lowest LOGLEVEL that writes it
  // Rows that leave this out still check something: that the line carries neither run flag.
  uint8_t run = 0;  // kRunTossed, kRunScanned
};

TEST(CrashMailLogTest, EachLineOfTheExampleDecodesIntoWhatItTells) {
  // A line of no known form still proves level 1, since some level wrote it. "Area NET234 -- 8
  // messages and more" shows that a form must match to its end: the extra words cost it both its
  // count and its level 3. Packets that were refused still decode as packets, with an empty origin
  // where the line names no sender. In the "Total" row the 21 messages read are passed over and
  // the 5 written are n0.
  const LineCase cases[] = {
      {"CrashMail II 1.7 started successfully!", LineKind::kRunStart, 0, 0, 0,
       "", 2},
      {"CrashMail end", LineKind::kRunEnd, 0, 0, 0, "", 2},
      {"Tossing files in /var/spool/fido/inbound...", LineKind::kNone, 0, 0, 0,
       "", 3, kRunTossed},
      {"Tossing b36e7400.pkt (9K) from 1:234/7.0 (13-Mar-26 01:55:00) / 4d",
       LineKind::kPacket, 0, 0, 0, "1:234/7", 1, kRunTossed},
      {"Tossing 0bad0003.pkt (2K) from 1:234/6.0 (13-Mar-26 01:52:00) / pw, "
       "4d",
       LineKind::kPacket, 0, 0, 0, "1:234/6", 1, kRunTossed},
      {"Packet header in /var/spool/fido/inbound/0bad0001.pkt is too short",
       LineKind::kPacket, 0, 0, 0, "", 1},
      {"Addressed to 1:234/42.0, not to me", LineKind::kPacket, 0, 0, 0, "", 1},
      {"Area NET234 -- 8 messages", LineKind::kAreaTossed, 8, 0, 0, "NET234",
       3},
      {"Area net234 -- 0 messages (6 dupes)", LineKind::kAreaTossed, 0, 0, 6,
       "NET234", 3},
      {"Area TREK -- 1 messages", LineKind::kAreaTossed, 1, 0, 0, "TREK", 3},
      {"Area NETMAIL -- 2 messages", LineKind::kRunTotals, 0, 0, 2, "", 3},
      {"Area BAD -- 14 messages", LineKind::kNone, 0, 0, 0, "", 3},
      {"Area NET234 -- 8 messages and more", LineKind::kNone, 0, 0, 0, "", 1},
      {"Duplicate message in SYSOP", LineKind::kDupeFrom, 0, 0, 0, "SYSOP", 4},
      {"   Total ->     Read messages:     21     Written messages:      5",
       LineKind::kRunTotals, 5, 0, 0, "", 1, kRunTossed},
      {"Imported -> Imported messages:      6      Routed netmails:      1",
       LineKind::kNone, 0, 0, 0, "", 1, kRunTossed},
      {"     Bad ->      Bad messages:      5   Duplicate messages:      9",
       LineKind::kRunTotals, 0, 9, 0, "", 1, kRunTossed},
      {"Unarchiving /var/spool/fido/inbound/69b36d48.su0 using ZIP",
       LineKind::kBundleUnpacked, 0, 0, 0, "", 2},
      {"Scanning all areas for messages to export", LineKind::kNone, 0, 0, 0,
       "", 2, kRunScanned},
      {"Exporting message #4 from \"Lab Writer\" to \"Jo Sysop\" at 1:234/6",
       LineKind::kNetmailSent, 1, 0, 0, "", 4},
      {"Exporting message #5 from \"Lab Writer\" to \"All\" in SYSOP",
       LineKind::kNone, 0, 0, 0, "", 4},
      {"Scanning area NETMAIL", LineKind::kNone, 0, 0, 0, "", 4},
      {"Sending b36fa000.pkt unpacked to 1:234/12.0", LineKind::kNone, 0, 0, 0,
       "", 4},
      {"Renaming /var/spool/fido/inbound/0bad0001.pkt to .bad", LineKind::kNone,
       0, 0, 0, "", 3},
      {"Unknown area TREK -- auto-adding", LineKind::kNone, 0, 0, 0, "", 3},
      {"Creating directory \"/var/spool/fido/msg/net234\"", LineKind::kNone, 0,
       0, 0, "", 2},
      {"3 messages exported", LineKind::kNone, 0, 0, 0, "", 2},
      {"Wrong password", LineKind::kNone, 0, 0, 0, "", 1},
      {"1:234/99.0 doesn't receive NET234", LineKind::kNone, 0, 0, 0, "", 1},
  };
  for (const LineCase& c : cases) {
    // A new decoder for each row keeps the rows independent. The year and month are 0 because
    // CrashMail's stamp carries its own year.
    LogDecoder d = make_decoder(LogFormat::kCrashMail, 0, 0);
    const Decoded r = decode(&d, std::string("= 13-Mar-26 02:15:07 ") + c.text);
    EXPECT_EQ(r.kind, c.kind) << c.text;
    EXPECT_EQ(r.n[0], c.n0) << c.text;
    EXPECT_EQ(r.n[1], c.n1) << c.text;
    EXPECT_EQ(r.n[2], c.n2) << c.text;
    // One column of the table serves two fields: a packet names its origin, the other kinds an
    // area tag.
    EXPECT_EQ(r.kind == LineKind::kPacket ? r.origin : r.tag, c.tag) << c.text;
    EXPECT_EQ(r.proves, crashmail_level(c.level)) << c.text;
    // Masked to the two run flags, because kDated is set as well and is checked on its own below.
    EXPECT_EQ(r.flags & (kRunTossed | kRunScanned), c.run) << c.text;
    EXPECT_TRUE(r.flags & kDated) << c.text;
    EXPECT_EQ(r.date, "2026-03-13") << c.text;
    // 02:15:07 is 7200 + 900 + 7 = 8107 seconds into the day.
    EXPECT_EQ(r.seconds, 2 * 3600 + 15 * 60 + 7u) << c.text;
  }
}

TEST(CrashMailLogTest, TwoDigitYearsAndLinesThatAreNotCrashMails) {
  LogDecoder d = make_decoder(LogFormat::kCrashMail, 0, 0);
  // Two-digit years from 70 up are of the 1900s and low ones of the 2000s: 70 reads as 1970, while
  // 68 below reads as 2068.
  EXPECT_EQ(decode(&d, "- 31-Dec-99 23:59:59 x").date, "1999-12-31");
  EXPECT_EQ(decode(&d, "- 01-Jan-70 00:00:00 x").date, "1970-01-01");
  EXPECT_EQ(decode(&d, "- 01-Jan-00 00:00:00 x").date, "2000-01-01");
  // Neither 1969 nor 2069 is a leap year, so this stamp is refused whichever century 69 falls in.
  EXPECT_EQ(decode(&d, "- 29-Feb-69 00:00:00 x").date, "");  // no such day
  EXPECT_EQ(decode(&d, "- 29-Feb-68 00:00:00 x").date, "2068-02-29");
  // A line that keeps no stamp counts nothing and names no day.
  for (const char* line :
       {"", "\n", "- 13-Mar-26 02:00:0", "Begin 1 2 3", "- 13-Mar-26 02:00:00",
        "- 32-Mar-26 02:00:00 x", "- 13-Mar-26 02:61:00 x"}) {
    // The decoder still holds 2068-02-29 from the last good line. A line whose stamp fails must
    // not borrow that day.
    const Decoded r = decode(&d, line);
    EXPECT_EQ(r.kind, LineKind::kNone) << line;
    EXPECT_FALSE(r.flags & kDated) << line;
    // Not even level 1 is proved, as the line is not CrashMail's at all.
    EXPECT_EQ(r.proves, 0u) << line;
  }
}

// Levels add up: each one tells what the lower ones do and more. The level at which a figure
// appears follows from the lines that carry it, whose levels stand in the table of the test above.
TEST(CrashMailLogTest, ALogTellsWhatItsLevelWrites) {
  const Told l1 = told_by(LogFormat::kCrashMail, crashmail_level(1));
  const Told l2 = told_by(LogFormat::kCrashMail, crashmail_level(2));
  const Told l3 = told_by(LogFormat::kCrashMail, crashmail_level(3));
  const Told l4 = told_by(LogFormat::kCrashMail, crashmail_level(4));
  EXPECT_EQ(l1.kinds, kCrashMailLogs);
  // Duplicates and echomail sent are known from level 1 because the "Bad" and "Total" summary
  // lines are written there. Run starts and ends need level 2.
  EXPECT_TRUE(l1.day & kDayBit<&DayCounters::dupes>);
  EXPECT_TRUE(l1.day & kDayBit<&DayCounters::echo_sent>);
  EXPECT_FALSE(l1.day & kDayBit<&DayCounters::runs>);
  EXPECT_TRUE(l2.day & kDayBit<&DayCounters::runs>);
  EXPECT_TRUE(l2.day & kDayBit<&DayCounters::bundles>);
  EXPECT_FALSE(l2.day & kDayBit<&DayCounters::echo_in>);
  // No area figure can be told yet: the "Area X -- n messages" lines come at level 3.
  EXPECT_EQ(l2.area, 0u);
  EXPECT_TRUE(l3.day & kDayBit<&DayCounters::echo_in>);
  EXPECT_TRUE(l3.area & kAreaBit<&AreaCounters::dupes>);
  // Dupes per node rest on the "Duplicate message in" lines, which level 4 writes; the area lines
  // of level 3 give dupes by area without naming the sender.
  EXPECT_FALSE(l3.node & kNodeBit<&NodeCounters::dupes>);
  EXPECT_TRUE(l4.node & kNodeBit<&NodeCounters::dupes>);
  EXPECT_TRUE(l4.day & kDayBit<&DayCounters::net_out>);
  // Never what CrashMail does not write, at any level.
  for (const Told& t : {l1, l2, l3, l4}) {
    EXPECT_FALSE(t.day & kDayBit<&DayCounters::bundle_bytes>);
    EXPECT_FALSE(t.day & kDayBit<&DayCounters::packet_bytes>);
    EXPECT_FALSE(t.area & kAreaBit<&AreaCounters::echo_sent>);
    EXPECT_FALSE(t.node & kNodeBit<&NodeCounters::echo_in>);
    EXPECT_FALSE(t.node & kNodeBit<&NodeCounters::packet_bytes>);
  }
}

TEST(HptLogTest, LinesTakeTheirRunsDayAndTheNextAfterMidnight) {
  LogDecoder d = make_decoder(LogFormat::kHpt, 0, 0);
  // Before any header a line has no day: it counts into the current one.
  Decoded r = decode(&d, "1 23:59:58  Start");
  EXPECT_EQ(r.kind, LineKind::kRunStart);
  EXPECT_EQ(r.date, "");
  // The header counts nothing itself. It gives the decoder the day for the lines after it, so it
  // has to be decoded before them.
  EXPECT_EQ(decode(&d, "----------  Sat 14 Mar 2026, hpt/lnx 1.9.0-cur").kind,
            LineKind::kNone);
  r = decode(&d, "1 23:59:58  Start tossing...");
  EXPECT_EQ(r.date, "2026-03-14");
  // 23:59:58 is 82800 + 3540 + 58 seconds.
  EXPECT_EQ(r.seconds, 86398u);
  EXPECT_EQ(r.flags & kRunTossed, kRunTossed);
  EXPECT_EQ(r.proves, kHptRunLines);
  EXPECT_EQ(decode(&d, "7 23:59:59  pkt: /in/b4.pkt [1:234/6]").date,
            "2026-03-14");
  // The clock goes back: the next day, and it stays so.
  EXPECT_EQ(decode(&d, "1 00:00:03  End tossing").date, "2026-03-15");
  EXPECT_EQ(decode(&d, "4 00:00:03  echo area C_ECHO - 3 msgs").date,
            "2026-03-15");
  // A new run's header names its day again.
  decode(&d, "");
  decode(&d, "----------  Tue 31 Mar 2026, hpt/lnx 1.9.0-cur");
  EXPECT_EQ(decode(&d, "1 23:00:00  Start").date, "2026-03-31");
  // The step past midnight also crosses the end of a month: 31 March plus one day is 1 April.
  EXPECT_EQ(decode(&d, "1 00:10:00  End").date, "2026-04-01");
}

TEST(HptLogTest, EachLineOfTheFixturesDecodesIntoWhatItTells) {
  struct Case {
    const char* line;
    LineKind kind;
    uint32_t n0, n1, n2;
    const char* tag;  // or a packet's origin
    // The kHpt...Lines bit the line proves, or 0 for a line that tells nothing about which log
    // levels are on.
    uint32_t proves;
    uint8_t run = 0;
  };
  // The character before the time does not decide the kind: bundle lines come with "7" and with
  // "B", packet lines with "7" and with "A". The totals of a toss are spread over two lines,
  // netmail in one and dupes and exported in the other, so each fills its own numbers and leaves
  // the rest 0.
  const Case cases[] = {
      {"1 02:00:00  Start", LineKind::kRunStart, 0, 0, 0, "", kHptRunLines},
      {"1 02:00:02  End", LineKind::kRunEnd, 0, 0, 0, "", kHptRunLines},
      {"1 20:00:00  Start scanning...", LineKind::kNone, 0, 0, 0, "",
       kHptRunLines, kRunScanned},
      {"1 20:00:05  Start packing...", LineKind::kNone, 0, 0, 0, "",
       kHptRunLines, kRunScanned},
      {"7 02:00:00  bundle /in/69b36d48.su0: unpacking with \"unzip -j $a\"",
       LineKind::kBundleUnpacked, 0, 0, 0, "", kHptMailLines},
      {"B 02:00:00  bundle /in/0bad0008.tu1: cannot find unpacker",
       LineKind::kBundleUnpacked, 0, 0, 0, "", kHptMailLines},
      {"7 02:00:01  pkt: /tmp/b36d4800.pkt [1:234/6]", LineKind::kPacket, 0, 0,
       0, "1:234/6", kHptMailLines},
      {"A 02:00:00  pkt: /in/0bad0003.pkt Password Error for 1:234/6",
       LineKind::kPacket, 0, 0, 0, "1:234/6", kHptMailLines},
      {"A 02:00:00  pkt: /in/0bad0004.pkt addressed to 1:234/42 but not to us",
       LineKind::kPacket, 0, 0, 0, "", kHptMailLines},
      {"7 20:00:05  Msg from 1:234/5 to 2:250/100 packed via 1:234/6",
       LineKind::kNetmailSent, 1, 0, 0, "", kHptMailLines},
      {"4 02:00:02  arc: 1 netMail: 2 echoMail: 17 CC: 0", LineKind::kRunTotals,
       0, 0, 2, "", kHptSummaryLines},
      {"4 02:00:02  pkt's: 2 dupe: 3 passthru: 0 exported: 15",
       LineKind::kRunTotals, 15, 3, 0, "", kHptSummaryLines},
      {"4 02:00:02  25.41 kb total, processed in 0.412 seconds",
       LineKind::kNone, 0, 0, 0, "", 0},
      {"4 02:00:02  netmail area NETMAIL - 2 msgs", LineKind::kNone, 0, 0, 0,
       "", 0},
      {"4 02:00:02  dupe area DUPES - 3 msgs", LineKind::kNone, 0, 0, 0, "", 0},
      {"D 20:00:00  areas: 9 msgs: 3", LineKind::kNone, 0, 0, 0, "", 0},
  };
  for (const Case& c : cases) {
    // The day and the tossing state stay in an hpt decoder, so each row starts with a new one and
    // its own header; otherwise a row at 02:00 after one at 20:00 would land on the next day.
    LogDecoder d = make_decoder(LogFormat::kHpt, 0, 0);
    decode(&d, "----------  Fri 13 Mar 2026, hpt/lnx 1.9.0-cur");
    const Decoded r = decode(&d, c.line);
    EXPECT_EQ(r.kind, c.kind) << c.line;
    EXPECT_EQ(r.n[0], c.n0) << c.line;
    EXPECT_EQ(r.n[1], c.n1) << c.line;
    EXPECT_EQ(r.n[2], c.n2) << c.line;
    EXPECT_EQ(r.kind == LineKind::kPacket ? r.origin : r.tag, c.tag) << c.line;
    EXPECT_EQ(r.proves, c.proves) << c.line;
    EXPECT_EQ(r.flags & (kRunTossed | kRunScanned), c.run) << c.line;
    EXPECT_EQ(r.date, "2026-03-13") << c.line;
  }
  // An area line counts what came in only after a toss; after a scan it
  // counts what went out.
  LogDecoder d = make_decoder(LogFormat::kHpt, 0, 0);
  decode(&d, "----------  Fri 13 Mar 2026, hpt/lnx 1.9.0-cur");
  decode(&d, "1 20:00:00  Start scanning...");
  // Nothing has started a toss on this decoder, so the area line counts nothing, though its text
  // has the same form as the one counted below.
  EXPECT_EQ(decode(&d, "E 20:00:00  echo area SYSOP - 2 msgs").kind,
            LineKind::kNone);
  // This turns the area lines that follow into inbound ones. The clock also goes back from 20:00
  // to 02:00 here, which moves the decoder to the 14th; the checks below do not look at the date.
  decode(&d, "1 02:00:00  Start tossing...");
  const Decoded area = decode(&d, "4 02:00:02  echo area sysop - 2 msgs");
  EXPECT_EQ(area.kind, LineKind::kAreaTossed);
  EXPECT_EQ(area.tag, "SYSOP");
  EXPECT_EQ(area.n[0], 2u);
}

TEST(BinkdLogTest, ReceivedFilesAndSessionsInTheYearOfTheLogsLastChange) {
  // Last written in January 2027: December's lines are of 2026.
  LogDecoder d = make_decoder(LogFormat::kBinkd, 2027, 1);
  // Month 12 comes after month 1, in which the log was last written, so the line is of 2026. The
  // January lines below are not later than that month and stay in 2027.
  Decoded r =
      decode(&d,
             "+ 31 Dec 23:58:00 [10142] rcvd: 69b36d48.su0 (933, 933.00 CPS, "
             "1:234/6@fidonet)");
  EXPECT_EQ(r.kind, LineKind::kReceived);
  EXPECT_EQ(r.n[0], 933u);
  // The name makes it a bundle: eight characters, then a weekday's two letters and a digit. Seven
  // characters, or "xx" for the weekday, make it no mail in the cases below.
  EXPECT_EQ(r.n[1], kBundleFile);
  EXPECT_EQ(r.tag, "1:234/6");
  EXPECT_EQ(r.date, "2026-12-31");
  r = decode(&d,
             "+ 01 Jan 00:01:00 [10157] rcvd: B36E7400.PKT (8912, 8912.00 "
             "CPS, 1:234/7@fidonet)");
  // The extension is matched in either case, here ".PKT".
  EXPECT_EQ(r.n[1], kPacketFile);
  EXPECT_EQ(r.date, "2027-01-01");
  r = decode(&d,
             "+ 01 Jan 00:01:00 [10157] done (from 1:234/7@fidonet, OK, "
             "S/R: 1/1 (313/8912 bytes))");
  // Sessions count for the other side whether the line says "from" or "to", and the address is cut
  // to its link just as for a received file.
  EXPECT_EQ(r.kind, LineKind::kSession);
  EXPECT_EQ(r.tag, "1:234/7");
  EXPECT_EQ(decode(&d,
                   "+ 01 Jan 00:01:00 [9] done (to 2:250/100.0@fidonet, "
                   "OK, S/R: 1/0 (5/0 bytes))")
                .tag,
            "2:250/100");
  // Files that are no mail, and lines that only nearly are binkd's.
  for (const char* line :
       {"+ 01 Jan 00:01:00 [1] rcvd: nodelist.z27 (9, 9.00 CPS, 1:2/3@f)",
        "+ 01 Jan 00:01:00 [1] rcvd: 69b36d48.xx0 (9, 9.00 CPS, 1:2/3@f)",
        "+ 01 Jan 00:01:00 [1] rcvd: 69b36d4.su0 (9, 9.00 CPS, 1:2/3@f)",
        "+ 01 Jan 00:01:00 [1] rcvd: x.pkt (9, 9.00 CPS, nobody)",
        "+ 01 Jan 00:01:00 [1] sent: /out/x.pkt (9, 9.00 CPS, 1:2/3@f)"}) {
    EXPECT_EQ(decode(&d, line).kind, LineKind::kNone) << line;
    // Such a line is still binkd's and dated, though it counts nothing. Decoding it a second time
    // is harmless, as a binkd line does not depend on the one before it.
    EXPECT_EQ(decode(&d, line).date, "2027-01-01") << line;
  }
  // Without the "[pid]" the line is not binkd's, so it gets no date, although the decoder has just
  // dated others on that day.
  EXPECT_EQ(
      decode(&d, "+ 01 Jan 00:01:00 rcvd: x.pkt (9, 9.00 CPS, 1:2/3)").date,
      "");
  // The figures are told even with no bits proved, unlike CrashMail's, which depend on the level.
  // They are the bytes of mail received; bundles unpacked and echomail tossed are not among them.
  const Told told = told_by(LogFormat::kBinkd, 0);
  EXPECT_EQ(told.kinds, kBinkdLogs);
  EXPECT_TRUE(told.day & kDayBit<&DayCounters::mail_bundle_bytes>);
  EXPECT_TRUE(told.node & kNodeBit<&NodeCounters::mail_packet_bytes>);
  EXPECT_FALSE(told.day & kDayBit<&DayCounters::bundles>);
  EXPECT_FALSE(told.day & kDayBit<&DayCounters::echo_in>);
}

}  // namespace
}  // namespace rendo
