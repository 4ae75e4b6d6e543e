// Interoperability with a real *.MSG tosser: the reports that the program
// posts with -m into the message directory of an echo are exported by
// CrashMail's SCAN, configured by the settings shipped in examples/. The
// exported packet is read back: every part announced on the console is in
// it, with the from, to and subject the program wrote and its text whole.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/docs.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::find_program;
using testing::make_dir;
using testing::read_file;
using testing::run_command;
using testing::RunResult;
using testing::ScratchDir;
using testing::source_path;
using testing::split_lines;
using testing::write_file;

// The root of every path in the shipped settings.
const char kSpool[] = "/var/spool/fido";

struct Announced {
  int part = 0;
  std::string file, title;
};

// The "writing message part %d to %s [%s]" lines of a console.
std::vector<Announced> announced_parts(const std::string& console) {
  const std::string prefix = "writing message part ";
  std::vector<Announced> parts;
  for (const std::string& line : split_lines(console)) {
    if (line.rfind(prefix, 0) != 0) continue;
    size_t to = line.find(" to ", prefix.size());
    size_t open = line.find(" [", to);
    if (to == std::string::npos || open == std::string::npos ||
        line.back() != ']') {
      ADD_FAILURE() << "odd line: " << line;
      continue;
    }
    Announced a;
    a.part = std::stoi(line.substr(prefix.size(), to - prefix.size()));
    a.file = line.substr(to + 4, open - to - 4);
    a.title = line.substr(open + 2, line.size() - open - 3);
    parts.push_back(a);
  }
  return parts;
}

// A text field of a stored message: up to its first NUL.
std::string field(const std::string& bytes, size_t offset, size_t width) {
  std::string text = bytes.substr(offset, width);
  return text.substr(0, text.find('\0'));
}

// One message of an FTS-0001 type 2 packet.
struct PackedMessage {
  std::string to, from, subject, text;
};

// The messages of a packet: a 58-byte header, then per message the type 2,
// six 16-bit numbers, a 20-byte date, then to, from, subject and text, each
// ended by a NUL; a type 0 ends the packet.
std::vector<PackedMessage> packed_messages(const std::string& packet) {
  std::vector<PackedMessage> messages;
  size_t at = 58;
  while (at + 2 <= packet.size() && packet[at] == 2 && packet[at + 1] == 0) {
    at += 14 + 20;
    PackedMessage m;
    for (std::string* f : {&m.to, &m.from, &m.subject, &m.text}) {
      size_t end = packet.find('\0', at);
      if (end == std::string::npos) {
        ADD_FAILURE() << "packet cut short at " << at;
        return messages;
      }
      *f = packet.substr(at, end - at);
      at = end + 1;
    }
    messages.push_back(m);
  }
  EXPECT_EQ(packet.substr(at), std::string(2, '\0')) << "packet end";
  return messages;
}

// The names in `dir` that end in `extension`, compared without regard to
// case when `any_case` is set.
std::vector<std::string> files_in(const std::string& dir,
                                  const std::string& extension,
                                  bool any_case = false) {
  auto folded = [&](std::string text) {
    if (any_case) {
      for (char& c : text) c = static_cast<char>(std::tolower(c));
    }
    return text;
  };
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (folded(entry.path().extension().string()) == folded(extension)) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) {
              return std::stoi(a) < std::stoi(b);
            });
  return names;
}

// The directories of a CrashMail system under `root`, and its settings.
void make_system(const std::string& root, const std::string& prefs) {
  for (const char* dir :
       {"", "/inbound", "/outbound", "/tmp", "/msg", "/msg/stats"}) {
    ASSERT_TRUE(make_dir(root + dir)) << dir;
  }
  write_file(root + "/crashmail.prefs", prefs);
}

// The system 1:234/5 under `root`, with the settings shipped in examples/
// moved there: it posts the echo STATS to its uplink 1:234/6.
void make_shipped_system(const std::string& root) {
  std::string prefs =
      read_file(source_path("examples/nightly/crashmail.prefs"));
  for (size_t at = prefs.find(kSpool); at != std::string::npos;
       at = prefs.find(kSpool, at + root.size())) {
    prefs.replace(at, sizeof kSpool - 1, root);
  }
  make_system(root, prefs);
}

// The uplink 1:234/6 under `root`: it tosses STATS from 1:234/5 into its
// own *.msg directory and keeps the SEEN-BY lines in the text, as a
// message reader there shows them.
void make_uplink(const std::string& root) {
  std::string prefs =
      "SYSOP \"Hub Sysop\"\n"
      "LOGFILE \"@/crashmail.log\"\n"
      "DUPEFILE \"@/crashmail.dupes\" 1000\n"
      "STATSFILE \"@/crashmail.stats\"\n"
      "INBOUND \"@/inbound\"\n"
      "OUTBOUND \"@/outbound\"\n"
      "TEMPDIR \"@/tmp\"\n"
      "CREATEPKTDIR \"@/tmp\"\n"
      "PACKETDIR \"@/outbound\"\n"
      "IMPORTSEENBY\n"
      "AKA 1:234/6\n"
      "NODE 1:234/5 \"\" \"\"\n"
      "AREA \"STATS\" 1:234/6 MSG \"@/msg/stats\"\n"
      "EXPORT 1:234/5\n";
  for (size_t at = prefs.find('@'); at != std::string::npos;
       at = prefs.find('@', at + root.size())) {
    prefs.replace(at, 1, root);
  }
  make_system(root, prefs);
}

// Why a test cannot run here, or "" when it can: CrashMail is needed.
std::string no_crashmail(std::string* crashmail) {
  if (testing::kOnWindows) {
    return "POSIX only: CrashMail is the tosser of a Linux system, and the "
           "lower-case names it exports are POSIX's";
  }
  *crashmail = find_program("crashmail");
  if (crashmail->empty()) {
    return "SKIPPED: crashmail is not installed (Debian package crashmail), "
           "so no tosser scans the messages";
  }
  return "";
}

TEST(TosserTest, CrashMailExportsEveryPartAsWritten) {
  std::string crashmail;
  if (const std::string why = no_crashmail(&crashmail); !why.empty()) {
    GTEST_SKIP() << why;
  }
  ScratchDir scratch;
  const std::string spool = scratch.path() + "/fido";
  make_shipped_system(spool);

  // Vorn's directory holds the logs, the areas file and the history.
  for (const char* name :
       {"VORN1.LOG", "VORN2.LOG", "AREAS.BBS", "RENDO.DAT"}) {
    write_file(spool + "/" + name,
               read_file(source_path(std::string("examples/") + name)));
  }
  std::filesystem::current_path(spool);
  RunResult posted = run_command(
      RENDO_BINARY, {"VORN*.LOG", "-iRENDO.DAT", "-aAREAS.BBS", "-mmsg/stats",
                     "-uJo_Sysop", "-xAll", "-tDaily statistics"});
  ASSERT_EQ(posted.status, 0) << posted.console;
  const std::vector<Announced> parts = announced_parts(posted.console);
  ASSERT_GE(parts.size(), 2u) << posted.console;

  // What the program wrote, before the tosser marks the messages sent. The
  // files are taken in any case: the tosser is the judge of their names.
  const std::vector<std::string> names = files_in("msg/stats", ".msg", true);
  ASSERT_EQ(names.size(), parts.size());
  std::vector<std::string> written;
  for (size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(parts[i].file);
    EXPECT_EQ(parts[i].part, static_cast<int>(i) + 1);
    // Announced by the name it was created with.
    EXPECT_EQ(parts[i].file, "msg/stats/" + std::to_string(i + 2) + ".msg");
    EXPECT_EQ(std::stoi(names[i]), static_cast<int>(i) + 2);
    const std::string message = read_file("msg/stats/" + names[i]);
    ASSERT_GT(message.size(), 191u);
    ASSERT_EQ(message.back(), '\0');
    EXPECT_EQ(field(message, 0, 36), "Jo Sysop");
    EXPECT_EQ(field(message, 36, 36), "All");
    EXPECT_EQ(field(message, 72, 72), "(part " + std::to_string(i + 1) + ") " +
                                          parts[i].title + " for 1:234/5");
    written.push_back(message.substr(190, message.size() - 191));
  }

  RunResult scan =
      run_command(crashmail, {"SETTINGS", spool + "/crashmail.prefs", "SCAN"});
  ASSERT_EQ(scan.status, 0) << scan.console;
  const std::vector<std::string> packets = files_in("outbound", ".pkt");
  ASSERT_EQ(packets.size(), 1u) << scan.console;
  const std::vector<PackedMessage> exported =
      packed_messages(read_file("outbound/" + packets[0]));
  ASSERT_EQ(exported.size(), parts.size()) << scan.console;
  for (size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(parts[i].file);
    EXPECT_EQ(exported[i].from, "Jo Sysop");
    EXPECT_EQ(exported[i].to, "All");
    EXPECT_EQ(exported[i].subject, "(part " + std::to_string(i + 1) + ") " +
                                       parts[i].title + " for 1:234/5");
    // The echo's tag, the text as written, then the tosser's SEEN-BY.
    const std::string head = "AREA:STATS\r" + written[i];
    EXPECT_EQ(exported[i].text.substr(0, head.size()), head);
    EXPECT_EQ(exported[i].text.substr(head.size(), 9), "SEEN-BY: ");
  }
}

// A Duplicate Statistics report breaks into a new part after a line's
// indent as often as not. Posted, scanned and tossed at the uplink, every
// part there ends its text on a complete line, so that the SEEN-BY line the
// scan appends stands at the start of a line of its own, where the tossers
// of the next hops look for it.
TEST(TosserTest, SeenByOfEveryPartStartsALineAtTheNextSystem) {
  std::string crashmail;
  if (const std::string why = no_crashmail(&crashmail); !why.empty()) {
    GTEST_SKIP() << why;
  }
  ScratchDir scratch;
  const std::string spool = scratch.path() + "/fido";
  const std::string hub = scratch.path() + "/hub";
  make_shipped_system(spool);
  make_uplink(hub);
  write_file(spool + "/VORN.LOG", testing::many_dupes_log(4, 400));
  std::filesystem::current_path(spool);
  RunResult posted =
      run_command(RENDO_BINARY, {"VORN.LOG", "-rd", "-mmsg/stats"});
  ASSERT_EQ(posted.status, 0) << posted.console;
  const size_t parts = announced_parts(posted.console).size();
  ASSERT_GE(parts, 5u) << posted.console;

  RunResult scan =
      run_command(crashmail, {"SETTINGS", spool + "/crashmail.prefs", "SCAN"});
  ASSERT_EQ(scan.status, 0) << scan.console;
  for (const std::string& packet : files_in("outbound", ".pkt")) {
    std::filesystem::rename("outbound/" + packet, hub + "/inbound/" + packet);
  }
  RunResult toss =
      run_command(crashmail, {"SETTINGS", hub + "/crashmail.prefs", "TOSS"});
  ASSERT_EQ(toss.status, 0) << toss.console;

  const std::vector<std::string> tossed =
      files_in(hub + "/msg/stats", ".msg", true);
  ASSERT_EQ(tossed.size(), parts) << toss.console;
  for (const std::string& name : tossed) {
    SCOPED_TRACE(name);
    const std::string text = read_file(hub + "/msg/stats/" + name).substr(190);
    size_t seen_by = 0;
    for (size_t at = text.find("SEEN-BY:"); at != std::string::npos;
         at = text.find("SEEN-BY:", at + 1)) {
      ++seen_by;
      EXPECT_TRUE(at > 0 && text[at - 1] == '\r')
          << "SEEN-BY inside a line: ..."
          << text.substr(at < 20 ? 0 : at - 20, 40);
    }
    EXPECT_GE(seen_by, 1u);
  }
}

}  // namespace
}  // namespace rendo
