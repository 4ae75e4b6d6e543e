/*
 * Plays two nights of mail between three small FidoNet systems, A, B and C, with real programs on
 * a faked clock, and works out by itself what B must make of each packet. Writers put messages
 * into a system's message directories, a CrashMail scan turns them into outbound files, a session
 * or a plain move carries these to the next inbound, and a toss takes them in. Before each toss at
 * B the lab reads the waiting packets and books each message's fate; after the run it stamps those
 * records with the run and its day. The clock file, the time the lab keeps in memory and the set
 * of messages B has seen tie the steps together, so the order of calls in the two nights decides
 * the outcome. The result pairs the paths and text of the logs with this truth, which can also be
 * counted or printed day by day.
 */
#include "testing/fido_lab.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include "testing/fido_formats.h"
#include "testing/lab_process.h"

namespace rendo::testing {

namespace fs = std::filesystem;

namespace {

constexpr int kProgramTimeout = 60;  // seconds; a lab run takes well under one

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(c));
  return text;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(c));
  return text;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A file that cannot be opened reads as empty text, the same as an empty file. start_server and
// run count on this for logs that do not exist yet.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the whole file. A path that cannot be opened also ends in the throw, because writing to
// a stream that failed to open leaves it failed.
void spill(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Adds to what is there, so that several files for one node gather in one flow file, as the five
// bad packets do.
void append_line(const std::string& path, const std::string& line) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << line << '\n';
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Works on the lab's fixed "YYYY-MM-DD HH:MM:SS" form; a string shorter than ten characters is
// returned whole.
std::string day_of(const std::string& time) { return time.substr(0, 10); }

// Seconds since 1970 of a "YYYY-MM-DD HH:MM:SS" time in UTC.
int64_t epoch_seconds(const std::string& time) {
  const int y0 = std::stoi(time.substr(0, 4));
  const unsigned m = static_cast<unsigned>(std::stoi(time.substr(5, 2)));
  const unsigned d = static_cast<unsigned>(std::stoi(time.substr(8, 2)));
  // Days from the civil date (proleptic Gregorian).
  const int y = y0 - (m <= 2);
  // The year has been moved to start in March, so January and February count with the year before.
  // The 399 makes the division round down for negative years too.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0 a leap day falls at the very end of the year and shifts no other date.
  // For 13 March: (153 * 0 + 2) / 5 + 13 - 1 = 12.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 2026-03-13: era 5, year 26 of it, doe = 9490 + 6 - 0 + 12 = 9508, so days = 730485 + 9508
  // - 719468 = 20525.
  const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  return days * 86400 + std::stoi(time.substr(11, 2)) * 3600 +
         std::stoi(time.substr(14, 2)) * 60 + std::stoi(time.substr(17, 2));
}

// The names in `dir` (files only), in byte order.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code a directory that is missing gives an empty list instead of an exception.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file()) {
      names.push_back(entry.path().filename().string());
    }
  }
  // A directory is listed in no fixed order. session() searches these lists with binary_search and
  // crashmail() hands out file times by position, so both need them sorted.
  std::sort(names.begin(), names.end());
  return names;
}

// A link as one system sees it. An empty password means that toss_truth() does not compare
// passwords for it, and autoadd lets it create areas by sending mail to them.
struct Node {
  std::string address, packer, password;
  bool autoadd = false, packnetmail = false;
};

// The exports are the links that receive the area, and also the ones toss_truth() accepts mail
// from: a message from any other address is bad.
struct Area {
  std::string tag;
  std::vector<std::string> exports;
};

// A CrashMail system: its settings, written to crashmail.prefs.
struct System {
  std::string name, dir, aka, sysop;
  int log_level = 4;
  std::vector<Node> nodes;
  std::vector<std::string> routes;  // ROUTE lines
  std::vector<Area> areas;
  std::string extra;  // more lines at the end

  std::string prefs() const { return dir + "/crashmail.prefs"; }
  std::string inbound() const { return dir + "/inbound"; }
  std::string outbound() const { return dir + "/outbound"; }
  std::string area_dir(const std::string& tag) const {
    return dir + "/msg/" + lower(tag);
  }
  // Matches the address text exactly and returns null for a stranger, which includes the empty
  // link of a packet whose header is cut. The pointer holds only while nodes is not changed.
  const Node* node(const std::string& address) const {
    for (const Node& n : nodes) {
      if (n.address == address) return &n;
    }
    return nullptr;
  }
  // Tags match whatever their case. The pointer points into the vector, so adding an area makes it
  // stale; toss_truth() looks the area up again for each message.
  Area* area(const std::string& tag) {
    for (Area& a : areas) {
      if (upper(a.tag) == upper(tag)) return &a;
    }
    return nullptr;
  }
};

// Nothing is escaped, so the text must not hold a double quote itself.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Writes the settings in one go from the System. The PACKER line comes from outside because B
// unpacks with another command than A and C do.
std::string prefs_text(const System& s, const std::string& packer) {
  std::string t;
  t += "SYSOP " + quoted(s.sysop) + "\n";
  t += "LOGFILE " + quoted(s.dir + "/crashmail.log") + "\n";
  t += "LOGLEVEL " + std::to_string(s.log_level) + "\n";
  t += "DUPEFILE " + quoted(s.dir + "/crashmail.dupes") + " 1000\n";
  t += "DUPEMODE BAD\n";
  t += "STATSFILE " + quoted(s.dir + "/crashmail.stats") + "\n";
  t += "INBOUND " + quoted(s.inbound()) + "\n";
  t += "OUTBOUND " + quoted(s.outbound()) + "\n";
  t += "TEMPDIR " + quoted(s.dir + "/tmp") + "\n";
  t += "CREATEPKTDIR " + quoted(s.dir + "/newpkt") + "\n";
  t += "PACKETDIR " + quoted(s.outbound()) + "\n";
  t += "DEFAULTZONE 1\n";
  t += "MAXPKTSIZE 50\n";
  t += "MAXBUNDLESIZE 100\n";
  t += packer;
  t += "AKA " + s.aka + "\n";
  t += "NETMAIL \"NETMAIL\" " + s.aka + " MSG " +
       quoted(s.area_dir("netmail")) + "\n";
  t += "AREA \"BAD\" " + s.aka + " MSG " + quoted(s.area_dir("bad")) + "\n";
  for (const Node& n : s.nodes) {
    t += "NODE " + n.address + " " + quoted(n.packer) + " " +
         quoted(n.password) + (n.autoadd ? " AUTOADD" : "") +
         (n.packnetmail ? " PACKNETMAIL" : "") + "\n";
  }
  for (const std::string& r : s.routes) t += r + "\n";
  for (const Area& a : s.areas) {
    t += "AREA " + quoted(a.tag) + " " + s.aka + " MSG " +
         quoted(s.area_dir(a.tag)) + "\n";
    std::string exports;
    for (const std::string& e : a.exports) exports += " " + e;
    // The export list is a line of its own right behind its AREA line, so the two have to stay
    // together.
    t += "EXPORT" + exports + "\n";
  }
  t += s.extra;
  return t;
}

// BSO names the files of a zone-1 node by its net and node in hex.
std::string bso_stem(const std::string& address) {
  const FidoAddress a = parse_fido_address(address);
  char stem[16];
  // 1:234/5 becomes 00ea0005, as 234 is ea in hex. The masks keep each half to four digits, so the
  // stem is eight characters and fits the buffer.
  std::snprintf(stem, sizeof stem, "%04x%04x", a.net & 0xffff, a.node & 0xffff);
  return stem;
}

// The flow files (*.?lo) and netmail packets (*.?ut) of `outbound` for one
// node.
std::vector<std::string> mail_for(const std::string& outbound,
                                  const std::string& address,
                                  const std::string& kind) {
  std::vector<std::string> found;
  const std::string stem = bso_stem(address);
  for (const std::string& name : names_in(outbound)) {
    // Eight characters of stem, a dot and three of extension make 12. The comparison starts at
    // position 10 and so skips the extension's first letter: 00ea0005.flo and 00ea0005.clo both
    // match the kind "lo".
    if (name.size() == 12 && name.compare(0, 9, stem + ".") == 0 &&
        name.compare(10, 2, kind) == 0) {
      found.push_back(outbound + "/" + name);
    }
  }
  return found;
}

// The files a flow file lists, without their send flags (^ # ~ - @).
std::vector<std::string> flow_entries(const std::string& flo) {
  std::vector<std::string> files;
  std::istringstream lines(slurp(flo));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() &&
        std::string("^#~-@").find(line[0]) != std::string::npos) {
      line.erase(0, 1);
    }
    // Blank lines and lines with nothing but a flag are left out, so callers never get an empty
    // path to move or delete.
    if (!line.empty()) files.push_back(line);
  }
  return files;
}

// Words for the lab's message texts.
const char* const kWords[] = {"fido",   "echo",  "mail",  "node",  "hub",
                              "packet", "toss",  "scan",  "link",  "area",
                              "zone",   "net",   "modem", "night", "bundle",
                              "origin", "sysop", "point", "reply", "board"};

// Holds one whole run of the lab and is used once: run() moves the truth out at the end. A, B and
// C are full systems on disk, but only what B does goes into the truth; A and C are there to feed
// it.
class Lab {
 public:
  Lab(const std::string& dir, const LabOptions& options)
      : options_(options), programs_(find_lab_programs()), dir_(dir) {
    clock_.file = dir_ + "/clock";
    clock_.library = programs_.faketime_library;
  }
  LabResult run();

 private:
  void set_up();
  void set_clock(const std::string& time);
  std::string next_msgid(const System& s);
  void write_echo(System& s, const std::string& tag, int count, int size);
  void write_netmail(System& s, const std::string& to, int count);
  void crashmail(System& s, const std::vector<std::string>& commands,
                 const std::string& after_unpacking = "");
  void session(System& caller);
  void move_mail(System& from, const std::string& to_address,
                 const std::string& into);
  void drop_mail(System& from, const std::string& to_address);
  void start_server();
  int finished_sessions() const;
  void put_in_outbound(System& from, const std::string& to_address,
                       const std::string& name, const std::string& bytes);
  std::vector<std::pair<std::string, std::string>> inbound_packets();
  void toss_truth(const std::string& day);
  std::string make_bad_packets();
  void night1();
  void night2();

  LabOptions options_;
  LabPrograms programs_;
  std::string dir_;
  LabClock clock_;
  // The same time as in the clock file, kept for dating messages and records. Whatever changes one
  // must change the other: set_clock() does both, and crashmail() follows when the unpacking
  // script has moved the clock.
  std::string now_;
  System a_, b_, c_;
  int serial_ = 0;                // numbers every MSGID the lab writes
  std::set<std::string> b_seen_;  // tag and MSGID of what B tossed
  // Filled by make_bad_packets() and checked by toss_truth(), which stops the lab when a packet
  // shows another fault than the one it was given.
  std::map<std::string, std::string> faults_;  // bad packet name -> fault
  std::vector<LabWritten> unsent_;  // written at B since its last scan
  std::string first_packet_name_, first_packet_;  // C's, sent again
  std::unique_ptr<ClockedDaemon> server_;
  int port_ = 0;
  // Sessions the lab has completed with binkd, compared with the count of ended sessions in the
  // server's log.
  int sessions_ = 0;
  // Only noted during the nights. run() sets the files' times from it at the end, when nothing
  // writes to the logs any more.
  std::map<std::string, std::string> last_write_;  // log path -> time
  LabTruth truth_;
};

void Lab::set_clock(const std::string& time) {
  now_ = time;
  // Written whole and renamed, so that a program never reads half a time.
  spill(clock_.file + ".new", time + "\n");
  fs::rename(clock_.file + ".new", clock_.file);
}

// Lays out three systems that make every fate occur. B has links to A with a packet password, to C
// with neither password nor packer, and to 1:234/12, which nobody plays but which still counts as
// a receiver of copies.
void Lab::set_up() {
  fs::create_directories(dir_);
  // The option -j drops directory names, so that packets land right in the directory where the
  // unpacker runs, and -o keeps unzip from asking before it overwrites a file.
  const std::string unzip_cmd = programs_.unzip + " -q -o -j %a";
  const std::string zip_cmd = programs_.zip + " -q -j %a %f";
  const std::string packer = "PACKER \"ZIP\" " + quoted(zip_cmd) + " " +
                             quoted(unzip_cmd) + " \"PK\"\n";

  a_ = {"A", dir_ + "/A", "1:234/6", "Hub Sysop", 4, {}, {}, {}, ""};
  a_.nodes = {{"1:234/5", "ZIP", "SECRET", false, true},
              {"1:234/7", "", "", false, false}};
  a_.routes = {"ROUTE \"1:234/5.*\" \"1:234/5\" 1:234/6",
               "ROUTE \"1:234/7.*\" \"1:234/7\" 1:234/6",
               "ROUTE \"*:*/*.*\" \"1:234/5\" 1:234/6"};
  // HUMOR exists here but not at B, and B does not add areas for A, so its messages end up as bad
  // mail there.
  a_.areas = {{"NET234", {"1:234/5", "1:234/7"}},
              {"SYSOP", {"1:234/5", "1:234/7"}},
              {"C_ECHO", {"1:234/5"}},
              {"HUMOR", {"1:234/5"}}};

  c_ = {"C", dir_ + "/C", "1:234/7", "Link Sysop", 4, {}, {}, {}, ""};
  c_.nodes = {{"1:234/5", "", "", false, false},
              {"1:234/6", "", "", false, false}};
  c_.routes = {"ROUTE \"*:*/*.*\" \"1:234/5\" 1:234/7"};
  // TREK is unknown to B at first. B's node entry for C has autoadd set, so C's first message
  // there creates the area.
  c_.areas = {{"NET234", {"1:234/5", "1:234/6"}},
              {"SYSOP", {"1:234/5", "1:234/6"}},
              {"COOKING", {"1:234/5"}},
              {"TREK", {"1:234/5"}}};

  b_ = {"B", dir_ + "/B", "1:234/5", "Jo Sysop", options_.log_level,
        {},  {},          {},        ""};
  b_.nodes = {{"1:234/6", "ZIP", "SECRET", false, false},
              {"1:234/7", "", "", true, false},
              {"1:234/12", "", "", false, false}};
  // The specific patterns stand before the catch-all. Mail for 1:234/99, which is no link of B, is
  // sent by way of C.
  b_.routes = {"ROUTE \"1:234/7.*\" \"1:234/7\" 1:234/5",
               "ROUTE \"1:234/12.*\" \"1:234/12\" 1:234/5",
               "ROUTE \"1:234/99.*\" \"1:234/7\" 1:234/5",
               "ROUTE \"*:*/*.*\" \"1:234/6\" 1:234/5"};
  // Mail for GUITAR and AMIGA is never written in either night, so they are areas that B has but
  // that stay silent.
  b_.areas = {{"NET234", {"1:234/6", "1:234/7", "1:234/12"}},
              {"SYSOP", {"1:234/6", "1:234/7", "1:234/12"}},
              {"C_ECHO", {"1:234/6", "1:234/12"}},
              {"COOKING", {"1:234/7", "1:234/12"}},
              {"GUITAR", {"1:234/7"}},
              {"AMIGA", {"1:234/6"}},
              {"STATS", {"1:234/6"}}};
  // Packets must be for B; new areas from C land below msg/.
  b_.extra = "CHECKSEENBY\nCHECKPKTDEST\nAREA \"DEFAULT\" 1:234/5 MSG " +
             quoted(b_.dir + "/msg/%l") + "\n";

  for (System* s : {&a_, &b_, &c_}) {
    for (const char* sub : {"inbound", "outbound", "tmp", "newpkt", "msg"}) {
      fs::create_directories(s->dir + "/" + sub);
    }
  }
  spill(a_.prefs(), prefs_text(a_, packer));
  spill(c_.prefs(), prefs_text(c_, packer));
  // B unpacks through a script that can move the clock on first: the run
  // that crosses midnight. CrashMail runs it in its TEMPDIR, and cuts a
  // command line at about 100 characters: hence the short relative name.
  const std::string unpack = b_.dir + "/unpack.sh";
  // The script moves clock.next away, so the jump happens once, at the first bundle after
  // crashmail() left the file, and the file's absence afterwards proves it happened. Through exec
  // the exit status of unzip becomes that of the script.
  spill(unpack,
        "#!/bin/sh\n"
        "# Moves the lab's clock on when it was told to, then unpacks.\n"
        "if [ -f '" +
            dir_ +
            "/clock.next' ]; then\n"
            "  mv '" +
            dir_ + "/clock.next' '" + dir_ +
            "/clock'\n"
            "fi\n"
            "exec " +
            programs_.unzip + " -q -o -j \"$1\"\n");
  spill(b_.prefs(),
        prefs_text(b_, "PACKER \"ZIP\" " + quoted(zip_cmd) + " " +
                           quoted("sh ../unpack.sh %a") + " \"PK\"\n"));
}

// The path of the next stored message in `dir` (made if missing): after
// the highest number there, and never 1.msg, CrashMail's high-water mark.
std::string next_message_file(const std::string& dir) {
  fs::create_directories(dir);
  // Starting from 1 makes 2.msg the first name in an empty directory. With 1.msg and 7.msg present
  // the result is 8.msg; a name without a leading number counts as 0 and changes nothing.
  int number = 1;
  for (const std::string& name : names_in(dir)) {
    if (ends_with(lower(name), ".msg")) {
      number = std::max(number, std::atoi(name.c_str()));
    }
  }
  return dir + "/" + std::to_string(number + 1) + ".msg";
}

std::string Lab::next_msgid(const System& s) {
  // One counter serves all three systems, so no two messages of a run share an MSGID, and a dupe
  // can only be a real second copy. The first one from A ends in 1a2b0001.
  ++serial_;
  char msgid[64];
  std::snprintf(msgid, sizeof msgid, "%s %08x", s.aka.c_str(),
                0x1a2b0000u + static_cast<unsigned>(serial_));
  return msgid;
}

// Stores count messages in the area's directory without exporting them; that takes a later scan of
// the same system. The size is a lower bound: the text grows by whole lines until it is reached,
// and the tear and origin lines come on top.
void Lab::write_echo(System& s, const std::string& tag, int count, int size) {
  for (int i = 0; i < count; ++i) {
    StoredMessage m;
    m.subject = lower(tag) + " message " + std::to_string(i + 1);
    m.orig = m.dest = parse_fido_address(s.aka);
    m.date = fts_date(now_);
    m.text = "\x01MSGID: " + next_msgid(s) + "\r";
    std::string line;
    for (int w = 0; static_cast<int>(m.text.size()) < size; ++w) {
      line += (line.empty() ? "" : " ");
      // Stepping by 3 through 20 words visits each of them before any repeats, and the serial
      // number shifts the starting point. Texts differ from message to message yet come out the
      // same in every run of the lab.
      line += kWords[(serial_ * 7 + w * 3) % 20];
      // A line ends with the word that takes it past 60 characters. As the text only grows here,
      // the loop never stops with a half-filled line left over.
      if (line.size() > 60) {
        m.text += line + "\r";
        line.clear();
      }
    }
    m.text += "--- lab writer\r * Origin: lab (" + s.aka + ")\r";
    spill(next_message_file(s.area_dir(tag)), stored_message_bytes(m));
    // Day and run stay blank until B's next scan fills them in, since that is when the message
    // leaves.
    if (&s == &b_) unsent_.push_back({"", 0, upper(tag), ""});
  }
}

void Lab::write_netmail(System& s, const std::string& to, int count) {
  for (int i = 0; i < count; ++i) {
    StoredMessage m;
    m.to = "Jo Sysop";
    m.orig = parse_fido_address(s.aka);
    m.dest = parse_fido_address(to);
    m.attributes = kMsgLocal | kMsgPrivate;
    m.date = fts_date(now_);
    // This must come before the subject is made: next_msgid() raises the serial number, and the
    // subject and body below quote the new value, so all three agree. INTL names the destination
    // first, then the origin.
    m.text = "\x01INTL " + m.dest.text() + " " + m.orig.text() + "\r" +
             "\x01MSGID: " + next_msgid(s) + "\r";
    m.subject = "netmail " + std::to_string(serial_);
    m.text += "A word from the lab, netmail " + std::to_string(serial_) + ".\r";
    spill(next_message_file(s.area_dir("netmail")), stored_message_bytes(m));
    // The empty area marks the entry as netmail, and summary() then prints the destination
    // instead.
    if (&s == &b_) unsent_.push_back({"", 0, "", to});
  }
}

// The packets in B's inbound that the next toss meets (a bundle's unpacked
// into a directory of the lab's own), as (name, bundle) with their bytes
// read at once into truth_.packets.
std::vector<std::pair<std::string, std::string>> Lab::inbound_packets() {
  // Only paths are handed back. toss_truth() reads the files and deletes the unpacked directory
  // when it is done, so the paths are of no use afterwards.
  std::vector<std::pair<std::string, std::string>> packets;
  for (const std::string& name : names_in(b_.inbound())) {
    if (ends_with(lower(name), ".bad")) continue;
    const std::string path = b_.inbound() + "/" + name;
    if (ends_with(lower(name), ".pkt")) {
      packets.emplace_back(path, "");
      continue;
    }
    // Neither .bad nor .pkt means a bundle, which is taken to be a zip archive whatever its name.
    // Each gets a directory of its own, so packets of the same name in two bundles do not
    // overwrite each other.
    const std::string into = dir_ + "/unpacked/" + name;
    fs::create_directories(into);
    const int status = run_on_clock(clock_, programs_.unzip,
                                    {"-q", "-o", "-j", path, "-d", into},
                                    dir_ + "/unzip.out", kProgramTimeout);
    if (status != 0) throw std::runtime_error("cannot unzip " + path);
    for (const std::string& inner : names_in(into)) {
      packets.emplace_back(into + "/" + inner, name);
    }
  }
  return packets;
}

// What B's next toss makes of its inbound, decided from the packets and
// B's settings; the day is filled in when the run has ended.
void Lab::toss_truth(const std::string& day) {
  // The messages accepted during this toss. They are in b_seen_ as well, but a second copy in the
  // same toss has to be told apart from one that came in an earlier run.
  std::set<std::string> tossed_now;
  for (const auto& [path, bundle] : inbound_packets()) {
    const std::string bytes = slurp(path);
    const Packet p = read_packet(bytes);
    LabPacket record;
    record.day = day;
    record.name = fs::path(path).filename().string();
    record.bundle = bundle;
    record.bytes = bytes.size();
    record.link = p.header_whole ? p.orig.text() : "";
    record.password = !p.password.empty();
    record.whole_messages = static_cast<int>(p.messages.size());
    // Stays null for a cut header too, because the link is then empty and no node has an empty
    // address.
    const Node* node = b_.node(record.link);
    // The order matters, as a packet gets only the first fault that fits. The three that refuse
    // the whole packet are tested before the other two, whose readable messages are still judged
    // one by one below.
    if (!p.header_whole) {
      record.fault = "cut header";
    } else if (p.dest.text() != b_.aka) {
      record.fault = "not for us";
    } else if (node != nullptr && !node->password.empty() &&
               upper(p.password) != upper(node->password)) {
      record.fault = "wrong password";
    } else if (p.cut) {
      record.fault = "cut message";
    } else if (node == nullptr) {
      record.fault = "unknown link";
    }
    const auto expected = faults_.find(record.name);
    // A packet made faulty must show exactly its planned fault, and any other packet must show
    // none. 0bad0001.pkt, for instance, has to come out as "cut header". Otherwise the truth would
    // rest on input the lab did not mean to make.
    if (expected != faults_.end() ? expected->second != record.fault
                                  : !record.fault.empty()) {
      throw std::runtime_error("packet " + record.name + " is '" +
                               record.fault + "', not as the lab made it");
    }
    // Stored before the refusal test, so that refused packets are in the truth as well, just
    // without messages.
    truth_.packets.push_back(record);
    if (record.fault == "cut header" || record.fault == "not for us" ||
        record.fault == "wrong password") {
      continue;  // refused whole
    }
    for (const PacketMessage& m : p.messages) {
      LabMessage out{day, 0, m.area, record.link, record.name, LabFate::kEcho,
                     0};
      if (m.area.empty()) {
        out.fate =
            m.dest.text() == b_.aka ? LabFate::kNetmail : LabFate::kRouted;
        // One copy for a netmail that is passed on and none for one that stays here.
        out.copies = out.fate == LabFate::kRouted;
        truth_.messages.push_back(out);
        continue;
      }
      Area* area = b_.area(m.area);
      // The sender becomes the new area's only link. The message that created the area is
      // therefore accepted, and nobody is left to send a copy to. Later messages find the area in
      // the list.
      if (area == nullptr && node != nullptr && node->autoadd) {
        b_.areas.push_back({m.area, {record.link}});
        truth_.auto_added.push_back(m.area);
        area = &b_.areas.back();
      }
      // False for an area B does not have as well as for a sender outside its exports, as with the
      // packet from 1:234/99.
      const bool linked = area != nullptr &&
                          std::find(area->exports.begin(), area->exports.end(),
                                    record.link) != area->exports.end();
      // The tag is part of the key, so the same MSGID in two areas counts as two messages.
      const std::string key = upper(m.area) + " " + m.msgid;
      // Tested before the dupe check, and a bad message is not remembered: a proper copy from a
      // real link can still be accepted later.
      if (!linked) {
        out.fate = LabFate::kBad;
      } else if (b_seen_.count(key) != 0) {
        // Certain only when the first copy came in an earlier run.
        if (tossed_now.count(key) != 0) {
          throw std::runtime_error(
              "two copies of " + key +
              " in one toss: the dupe is CrashMail's pick");
        }
        out.fate = LabFate::kDupe;
      } else {
        b_seen_.insert(key);
        tossed_now.insert(key);
        for (const std::string& link : area->exports) {
          // SEEN-BY lists have no zone, so 1:234/12 is looked up as 234/12. If a NET234 message
          // from 1:234/6 lists 234/5, 234/6 and 234/7, only 1:234/12 is left and copies becomes 1.
          const std::string net_node = link.substr(link.find(':') + 1);
          out.copies += link != record.link &&
                        std::find(m.seen_by.begin(), m.seen_by.end(),
                                  net_node) == m.seen_by.end();
        }
      }
      truth_.messages.push_back(out);
    }
  }
  fs::remove_all(dir_ + "/unpacked");
}

// Runs CrashMail once on the lab's clock. For B it first books what the toss should do, then runs
// the program, then stamps the new records, since the run's final day is known only at the end. A
// and C are just run.
void Lab::crashmail(System& s, const std::vector<std::string>& commands,
                    const std::string& after_unpacking) {
  const bool toss =
      std::find(commands.begin(), commands.end(), "TOSS") != commands.end();
  const bool scan =
      std::find(commands.begin(), commands.end(), "SCAN") != commands.end();
  // Records from these positions on belong to this run and get their day and run number after it.
  const size_t messages_before = truth_.messages.size();
  const size_t packets_before = truth_.packets.size();
  if (&s == &b_) {
    // CrashMail tosses a directory in the order of the files' times (which
    // binkd set from the sender's): fix that order, by name.
    const std::vector<std::string> names = names_in(b_.inbound());
    for (size_t i = 0; i < names.size(); ++i) {
      // One second apart and starting 100 seconds back. In a run at 02:00:00 the first file gets
      // 01:58:20 and the third 01:58:22.
      set_modification_time(
          b_.inbound() + "/" + names[i],
          epoch_seconds(now_) - 100 + static_cast<int64_t>(i));
    }
    // Has to happen before the program starts, while the inbound still holds the packets. It also
    // adds to b_seen_ and B's areas, so it may run only once for each real toss.
    if (toss) toss_truth("");
  }
  if (!after_unpacking.empty()) {
    spill(dir_ + "/clock.next", after_unpacking + "\n");
  }
  const std::string start = now_;
  std::vector<std::string> args = {"SETTINGS", s.prefs()};
  args.insert(args.end(), commands.begin(), commands.end());
  const int status = run_on_clock(clock_, programs_.crashmail, args,
                                  s.dir + "/crashmail.out", kProgramTimeout);
  if (status != 0) {
    throw std::runtime_error("crashmail of " + s.name + " ended with status " +
                             std::to_string(status));
  }
  if (!after_unpacking.empty()) {
    // A file that is still here means the script never ran, so the clock did not move and the run
    // did not cross midnight.
    if (fs::exists(dir_ + "/clock.next")) {
      throw std::runtime_error(
          "the run meant to cross midnight unpacked no "
          "bundle");
    }
    // The script has already changed the clock file; this brings the lab's own time in line with
    // it.
    now_ = after_unpacking;
  }
  last_write_[s.dir + "/crashmail.log"] = now_;
  // The truth describes B alone, so runs of A and C end here once their log time is noted.
  if (&s != &b_) return;
  const int run = static_cast<int>(truth_.runs.size());
  truth_.runs.push_back({start, now_, toss, scan});
  for (size_t i = messages_before; i < truth_.messages.size(); ++i) {
    // The day on which the run ended counts. What B tosses in the run from 23:59:59 to 00:00:01 is
    // booked on 15 March.
    truth_.messages[i].day = day_of(now_);
    truth_.messages[i].run = run;
  }
  for (size_t i = packets_before; i < truth_.packets.size(); ++i) {
    truth_.packets[i].day = day_of(now_);
    truth_.packets[i].run = run;
  }
  if (scan) {
    // A scan takes along all that B wrote since the one before. The STATS message written on 14
    // March is thus booked on the 15th, with the run that exported it.
    for (LabWritten& w : unsent_) {
      w.day = day_of(now_);
      w.run = run;
      truth_.written.push_back(w);
    }
    unsent_.clear();
  }
}

// Moves what `from` has for `to_address` into the directory `into`, as a
// mailer would deliver it (a netmail packet under a *.pkt name).
void Lab::move_mail(System& from, const std::string& to_address,
                    const std::string& into) {
  for (const std::string& flo : mail_for(from.outbound(), to_address, "lo")) {
    for (const std::string& file : flow_entries(flo)) {
      // A listed file that is already gone is passed over, and the flow file is removed all the
      // same.
      if (fs::exists(file)) {
        fs::rename(file, into + "/" + fs::path(file).filename().string());
      }
    }
    fs::remove(flo);
  }
  for (const std::string& out : mail_for(from.outbound(), to_address, "ut")) {
    // The content is a packet already and only the name changes. The ending matters, because
    // inbound_packets() takes anything but .pkt and .bad for a bundle.
    fs::rename(out, into + "/" + bso_stem(to_address) + "0.pkt");
  }
}

// Throws away what `from` has for `to_address` (mail for a system whose
// side of things the lab does not play).
void Lab::drop_mail(System& from, const std::string& to_address) {
  for (const std::string& flo : mail_for(from.outbound(), to_address, "lo")) {
    // Removing a file that is not there is no error, so a flow file may list one that has gone.
    for (const std::string& file : flow_entries(flo)) fs::remove(file);
    fs::remove(flo);
  }
  for (const std::string& out : mail_for(from.outbound(), to_address, "ut")) {
    fs::remove(out);
  }
}

// Queues a file the way a mailer expects it: the file first, then a line in the node's flow file.
// The ^ flag asks for the file to be deleted once it is sent.
void Lab::put_in_outbound(System& from, const std::string& to_address,
                          const std::string& name, const std::string& bytes) {
  const std::string path = from.outbound() + "/" + name;
  spill(path, bytes);
  append_line(from.outbound() + "/" + bso_stem(to_address) + ".flo",
              "^" + path);
}

// Builds the configuration for one side. Only B gets a listen line; A and C pass an empty one and
// just call out.
std::string binkd_config(const System& s, int log_level,
                         const std::string& listen,
                         const std::vector<std::string>& nodes) {
  std::string t;
  t += "domain fidonet " + s.outbound() + " 1\n";
  t += "address " + s.aka + "@fidonet\n";
  t += "sysname \"Lab " + s.name + "\"\n";
  t += "sysop \"" + s.sysop + "\"\n";
  t += "location \"Lab\"\n";
  t += "nodeinfo 115200,TCP,BINKP\n";
  t += "log " + s.dir + "/binkd/binkd.log\n";
  t += "loglevel " + std::to_string(log_level) + "\n";
  t += "conlog 0\n";
  t += "inbound " + s.inbound() + "\n";
  // binkd puts files from sessions without a password here. session() looks only at the normal
  // inbound, so the passwords on both sides have to match for a transfer to be recorded.
  t += "inbound-nonsecure " + s.dir + "/binkd/insecure\n";
  t += "temp-inbound " + s.dir + "/binkd/tmp\n";
  t += "pid-file " + s.dir + "/binkd/binkd.pid\n";
  t += listen;
  for (const std::string& n : nodes) t += "node " + n + "\n";
  return t;
}

int Lab::finished_sessions() const {
  // The server's parent notes each session child's end: "rc(<pid>)=0".
  const std::string log = slurp(b_.dir + "/binkd/binkd.log");
  int n = 0;
  // Counts over the whole log, so the number can be set against the total in sessions_. A log that
  // does not exist gives 0.
  for (size_t at = log.find("] rc("); at != std::string::npos;
       at = log.find("] rc(", at + 1)) {
    ++n;
  }
  return n;
}

void Lab::start_server() {
  for (System* s : {&a_, &b_, &c_}) {
    fs::create_directories(s->dir + "/binkd/tmp");
    fs::create_directories(s->dir + "/binkd/insecure");
  }
  const std::string log = b_.dir + "/binkd/binkd.log";
  // A port that was free when asked for can be taken before binkd opens it, so each attempt picks
  // a new one. The configurations of A and C are rewritten too, as they hold B's port.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = free_loopback_port();
    const std::string at = "127.0.0.1:" + std::to_string(port_);
    spill(
        b_.dir + "/binkd/binkd.cfg",
        binkd_config(b_, options_.binkd_log_level, "listen " + at + "\n",
                     {"1:234/6@fidonet - SECRET", "1:234/7@fidonet - LINKPW"}));
    spill(a_.dir + "/binkd/binkd.cfg",
          binkd_config(a_, options_.binkd_log_level, "",
                       {"1:234/5@fidonet " + at + " SECRET"}));
    spill(c_.dir + "/binkd/binkd.cfg",
          binkd_config(c_, options_.binkd_log_level, "",
                       {"1:234/5@fidonet " + at + " LINKPW"}));
    // The log may hold lines from earlier attempts, so only text after this length is searched for
    // the listen message.
    const size_t before = slurp(log).size();
    server_ = std::make_unique<ClockedDaemon>(
        clock_, programs_.binkd,
        std::vector<std::string>{"-s", b_.dir + "/binkd/binkd.cfg"},
        b_.dir + "/binkd/console.out");
    // Up when it says it listens; gone again when the port was taken.
    for (int wait = 0; wait < 2000; ++wait) {
      const std::string text = slurp(log).substr(before);
      if (text.find("listen on " + at) != std::string::npos) {
        last_write_[log] = now_;
        return;
      }
      // The daemon ended by itself, so more waiting is pointless and the next attempt begins.
      if (!server_->running()) break;
      pause_briefly(5);
    }
    server_->stop();
  }
  throw std::runtime_error("binkd did not listen on 127.0.0.1:" +
                           std::to_string(port_));
}

// One binkp session: `caller` (A or C) polls B. What each side received is
// what appeared in its inbound.
void Lab::session(System& caller) {
  // Taken before any mail moves. What is in an inbound afterwards but not in these lists counts as
  // a transfer of this session.
  const std::vector<std::string> b_before = names_in(b_.inbound());
  const std::vector<std::string> caller_before = names_in(caller.inbound());
  std::map<std::string, uint64_t> sizes;  // what B is to send, by path
  if (options_.binkd) {
    // The server starts with the first session and then serves all later ones; run() stops it.
    if (!server_) start_server();
    const std::string out = caller.dir + "/binkd/console.out";
    const int status =
        run_on_clock(clock_, programs_.binkd,
                     {"-p", "-P", b_.aka, caller.dir + "/binkd/binkd.cfg"}, out,
                     kProgramTimeout);
    if (status != 0) {
      throw std::runtime_error("binkd of " + caller.name +
                               " ended with status " + std::to_string(status));
    }
    // Raised only after the caller ended well. The server must then show as many ended sessions,
    // and until it does its child may still be writing to the log.
    ++sessions_;
    // The server writes its last lines after the caller has gone.
    for (int wait = 0; finished_sessions() < sessions_; ++wait) {
      if (wait == 4000) throw std::runtime_error("binkd's session never ended");
      pause_briefly(5);
    }
    last_write_[b_.dir + "/binkd/binkd.log"] = now_;
    last_write_[caller.dir + "/binkd/binkd.log"] = now_;
  } else {
    // Without binkd the files change place directly, in both directions as in a session, and the
    // transfers are found below in the same way.
    move_mail(caller, b_.aka, b_.inbound());
    move_mail(b_, caller.aka, caller.inbound());
  }
  auto arrived = [&](const System& to, const System& from,
                     const std::vector<std::string>& before) {
    for (const std::string& name : names_in(to.inbound())) {
      // Relies on names_in() returning sorted lists.
      if (std::binary_search(before.begin(), before.end(), name)) continue;
      truth_.transfers.push_back(
          {now_, from.aka, to.aka, name,
           static_cast<uint64_t>(fs::file_size(to.inbound() + "/" + name)),
           !ends_with(lower(name), ".pkt")});
    }
  };
  arrived(b_, caller, b_before);
  arrived(caller, b_, caller_before);
  // The lab does not play A's or C's tossing of what B sent.
  for (const std::string& name : names_in(caller.inbound())) {
    // This also keeps the mail out of C's next toss, which would otherwise take it in together
    // with what A sends.
    fs::remove(caller.inbound() + "/" + name);
  }
}

// Five faulty copies of a packet of C's own for B, with messages nobody
// has seen, so that none of them can be a dupe.
std::string Lab::make_bad_packets() {
  // The three messages are written just for this. The queued originals are dropped below, so B
  // sees them only in the faulty copies.
  write_echo(c_, "NET234", 3, 500);
  crashmail(c_, {"SCAN"});
  std::string packet;
  for (const std::string& flo : mail_for(c_.outbound(), b_.aka, "lo")) {
    for (const std::string& file : flow_entries(flo)) {
      // The copies are made from a single packet, so the lab stops if the scan spread the messages
      // over several.
      if (!packet.empty()) throw std::runtime_error("C wrote two packets");
      packet = slurp(file);
    }
  }
  drop_mail(c_, b_.aka);
  drop_mail(c_, a_.aka);
  const size_t first = packet_message_offset(packet, 0);
  if (packet.empty() || first == std::string::npos) {
    throw std::runtime_error("C wrote no packet for B");
  }
  const FidoAddress hub = parse_fido_address(a_.aka);
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"cut header", packet.substr(0, 40)},
      // Half way into the first message, inside its text.
      {"cut message",
       packet.substr(0, (first + packet_message_offset(packet, 1)) / 2)},
      {"wrong password",
       packet_with_password(packet_with_origin(packet, hub), "WRONG")},
      {"not for us",
       packet_with_destination(packet, parse_fido_address("1:234/42"))},
      {"unknown link",
       packet_with_origin(packet, parse_fido_address("1:234/99"))},
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    // The names run from 0bad0001.pkt to 0bad0005.pkt and are the keys under which toss_truth()
    // finds the planned fault.
    const std::string name = "0bad000" + std::to_string(i + 1) + ".pkt";
    faults_[name] = bad[i].first;
    // The packets come from C but wait in A's outbound, so they reach B in A's session, along with
    // A's own bundle.
    put_in_outbound(a_, b_.aka, name, bad[i].second);
  }
  return packet;
}

// Each step needs the mail left by the one before, and the clock only moves forward. C calls
// before A does, so A's echoes reach B first by way of C, and the copies in A's own bundle are the
// dupes.
void Lab::night1() {
  // The hub's sysops write; the hub scans: a bundle for B, packets for C.
  set_clock("2026-03-13 01:50:00");
  write_echo(a_, "NET234", 6, 900);
  write_echo(a_, "SYSOP", 3, 600);
  write_echo(a_, "C_ECHO", 4, 1500);
  write_echo(a_, "HUMOR", 2, 600);  // B has no such area, nor adds it
  write_netmail(a_, b_.aka, 2);
  write_netmail(a_, "1:234/99", 1);  // B routes it on to C
  crashmail(a_, {"SCAN"});
  // Moved by hand, not in a session, so it does not appear among the transfers. It has to happen
  // before C's toss below.
  move_mail(a_, c_.aka, c_.inbound());
  // C forwards A's echoes and adds its own; TREK is new to B.
  set_clock("2026-03-13 01:52:00");
  // Done before C tosses A's mail, so that the packet being spoiled holds nothing but the three
  // messages written for it.
  make_bad_packets();
  set_clock("2026-03-13 01:55:00");
  write_echo(c_, "COOKING", 4, 700);
  write_echo(c_, "NET234", 2, 700);
  write_echo(c_, "TREK", 2, 600);
  crashmail(c_, {"TOSS", "SCAN"});
  drop_mail(c_, a_.aka);
  // The packet C sends first is kept to be sent once more at noon.
  for (const std::string& flo : mail_for(c_.outbound(), b_.aka, "lo")) {
    for (const std::string& file : flow_entries(flo)) {
      // All these paths lie in one directory, so the smallest path is the one with the smallest
      // name.
      if (first_packet_name_.empty() || file < first_packet_name_) {
        first_packet_name_ = file;
      }
    }
  }
  // The bytes must be read now, because the session at 01:58 takes the file away.
  first_packet_ = slurp(first_packet_name_);
  first_packet_name_ = fs::path(first_packet_name_).filename().string();

  set_clock("2026-03-13 01:58:00");
  session(c_);
  set_clock("2026-03-13 02:00:00");
  crashmail(b_, {"TOSS", "SCAN"});
  // A's bundle and the bad packets; B's mail for A goes back.
  set_clock("2026-03-13 02:10:00");
  session(a_);
  set_clock("2026-03-13 02:15:00");
  crashmail(b_, {"TOSS"});
  // Noon: C sends its first packet a second time.
  set_clock("2026-03-13 11:58:00");
  // The same name and bytes as in the night. B accepted these messages in an earlier run, so
  // toss_truth() can call them dupes with certainty.
  put_in_outbound(c_, b_.aka, first_packet_name_, first_packet_);
  session(c_);
  set_clock("2026-03-13 12:00:00");
  crashmail(b_, {"TOSS"});
  // Evening: B's sysop writes, B scans.
  set_clock("2026-03-13 19:55:00");
  write_echo(b_, "SYSOP", 2, 500);
  write_netmail(b_, a_.aka, 1);
  set_clock("2026-03-13 20:00:00");
  // Makes the entries in truth_.written for this day. What is exported for A waits in B's outbound
  // until the next session with A.
  crashmail(b_, {"SCAN"});
}

void Lab::night2() {
  set_clock("2026-03-14 01:50:00");
  write_echo(a_, "NET234", 3, 900);
  write_echo(a_, "SYSOP", 2, 600);
  write_echo(a_, "C_ECHO", 3, 1500);
  write_netmail(a_, b_.aka, 1);
  crashmail(a_, {"SCAN"});
  move_mail(a_, c_.aka, c_.inbound());
  set_clock("2026-03-14 01:55:00");
  write_echo(c_, "COOKING", 2, 700);
  write_echo(c_, "TREK", 1, 600);
  crashmail(c_, {"TOSS", "SCAN"});
  drop_mail(c_, a_.aka);
  set_clock("2026-03-14 01:58:00");
  session(c_);
  set_clock("2026-03-14 02:00:00");
  crashmail(b_, {"TOSS", "SCAN"});
  // A's link was down all day: its bundle comes just before midnight and
  // is tossed after it.
  set_clock("2026-03-14 23:50:00");
  // Not scanned at once; it waits for the run across midnight and is booked on that run's last
  // day.
  write_echo(b_, "STATS", 1, 800);
  set_clock("2026-03-14 23:58:00");
  session(a_);
  set_clock("2026-03-14 23:59:59");
  crashmail(b_, {"TOSS", "SCAN"}, "2026-03-15 00:00:01");
  // A quiet evening.
  set_clock("2026-03-15 20:00:00");
  // A run without any mail still goes into the list of runs, and so the day gets its block in the
  // summary.
  crashmail(b_, {"TOSS", "SCAN"});
}

// The programs are checked before anything is written to disk. The server is stopped before the
// file times are set, as a line written later would change the time of its log again.
LabResult Lab::run() {
  const std::vector<std::string> missing = lab_missing(options_.binkd);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& m : missing) names += " " + m;
    throw std::runtime_error("the lab needs" + names);
  }
  set_up();
  night1();
  night2();
  if (server_) server_->stop();
  // The logs' times are those of their last lines, as on a real system
  // (binkd's lines have no year: a reader takes it from the file's time).
  for (const auto& [path, time] : last_write_) {
    if (fs::exists(path)) set_modification_time(path, epoch_seconds(time));
  }
  // The areas file a sysop makes for Rendo from CrashMail's settings.
  if (run_on_clock(clock_, programs_.crashexport,
                   {b_.prefs(), b_.dir + "/areas.bbs", "AREASBBS"},
                   b_.dir + "/crashexport.out", kProgramTimeout) != 0) {
    throw std::runtime_error("crashexport failed");
  }
  LabResult r;
  r.paths.crashmail = b_.dir + "/crashmail.log";
  r.paths.areas = b_.dir + "/areas.bbs";
  // An empty path tells the caller that there is no binkd configuration, and the text read for it
  // below is then empty too.
  r.paths.binkd_config = options_.binkd ? b_.dir + "/binkd/binkd.cfg" : "";
  r.paths.binkd = b_.dir + "/binkd/binkd.log";
  r.paths.binkd_hub = a_.dir + "/binkd/binkd.log";
  r.paths.binkd_link = c_.dir + "/binkd/binkd.log";
  r.paths.prefs = b_.prefs();
  r.paths.crashmail_a = a_.dir + "/crashmail.log";
  r.paths.crashmail_c = c_.dir + "/crashmail.log";
  // Pairs each path with the place for its text. Logs that were never written, such as binkd's
  // when it is not used, simply give empty text.
  for (auto [path, text] : {std::pair{&r.paths.crashmail, &r.logs.crashmail},
                            {&r.paths.binkd, &r.logs.binkd},
                            {&r.paths.binkd_hub, &r.logs.binkd_hub},
                            {&r.paths.binkd_link, &r.logs.binkd_link},
                            {&r.paths.prefs, &r.logs.prefs},
                            {&r.paths.areas, &r.logs.areas},
                            {&r.paths.binkd_config, &r.logs.binkd_config},
                            {&r.paths.crashmail_a, &r.logs.crashmail_a},
                            {&r.paths.crashmail_c, &r.logs.crashmail_c}}) {
    *text = slurp(*path);
  }
  r.truth = std::move(truth_);
  return r;
}

const char* fate_name(LabFate fate) {
  switch (fate) {
    case LabFate::kEcho:
      return "echomail";
    case LabFate::kDupe:
      return "dupes";
    case LabFate::kBad:
      return "bad";
    case LabFate::kNetmail:
      return "netmail in";
    case LabFate::kRouted:
      return "netmail routed";
  }
  return "";
}

}  // namespace

// An empty day, area or link matches everything. An empty area therefore does not pick out
// netmail; the fate does that.
int LabTruth::count(LabFate fate, const std::string& day,
                    const std::string& area, const std::string& link) const {
  int n = 0;
  for (const LabMessage& m : messages) {
    n += m.fate == fate && (day.empty() || m.day == day) &&
         (area.empty() || m.area == area) && (link.empty() || m.link == link);
  }
  return n;
}

// Areas without a message of this fate are absent, not listed with 0. The map keeps them sorted by
// tag, which gives summary() a fixed order.
std::map<std::string, int> LabTruth::by_area(LabFate fate,
                                             const std::string& day) const {
  std::map<std::string, int> areas;
  for (const LabMessage& m : messages) {
    if (m.fate == fate && (day.empty() || m.day == day)) ++areas[m.area];
  }
  return areas;
}

// Adds up echo copies and routed netmail alike, as each routed message carries a count of 1.
int LabTruth::copies(const std::string& day) const {
  int n = 0;
  for (const LabMessage& m : messages) {
    if (day.empty() || m.day == day) n += m.copies;
  }
  return n;
}

// Days come in the order in which B's runs first touch them. A run across midnight adds both its
// days, and a day without a run at B is not listed.
std::vector<std::string> LabTruth::days() const {
  std::vector<std::string> out;
  for (const LabRun& r : runs) {
    for (const std::string& d : {day_of(r.start), day_of(r.end)}) {
      if (std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
    }
  }
  return out;
}

std::string LabTruth::summary() const {
  std::string s;
  auto line = [&](const std::string& text) { s += text + "\n"; };
  for (const std::string& day : days()) {
    line("## " + day);
    std::string runs_text;
    for (const LabRun& r : runs) {
      // A run across midnight is shown under both days, while its messages and packets count only
      // for the day it ended.
      if (day_of(r.start) != day && day_of(r.end) != day) continue;
      runs_text += " " + r.start.substr(11) +
                   (r.toss && r.scan ? " toss+scan"
                    : r.toss         ? " toss"
                                     : " scan");
      if (r.end != r.start) runs_text += " (to " + r.end + ")";
      runs_text += ";";
    }
    line("runs:" + runs_text);
    for (LabFate fate : {LabFate::kEcho, LabFate::kDupe, LabFate::kBad}) {
      std::string areas;
      for (const auto& [area, n] : by_area(fate, day)) {
        areas += " " + area + " " + std::to_string(n);
        if (fate == LabFate::kDupe) {
          // For dupes the count is split by sender, since the same message can come from A and
          // from C. The output then reads like "NET234 6 (6 from 1:234/6),".
          for (const char* link : {"1:234/6", "1:234/7"}) {
            if (int k = count(fate, day, area, link); k != 0) {
              areas += " (" + std::to_string(k) + " from " + link + ")";
            }
          }
        }
        areas += ",";
      }
      // Each entry ends in a comma, so the last one is cut off; the lists below do the same.
      if (!areas.empty()) areas.pop_back();
      line(std::string(fate_name(fate)) +
           " in: " + std::to_string(count(fate, day)) +
           (areas.empty() ? "" : ":") + areas);
    }
    line("netmail in: " + std::to_string(count(LabFate::kNetmail, day)) +
         "; routed on: " + std::to_string(count(LabFate::kRouted, day)));
    line("copies sent on to other links: " + std::to_string(copies(day)));
    std::string out;
    int written_count = 0;
    for (const LabWritten& w : written) {
      if (w.day != day) continue;
      ++written_count;
      out += w.area.empty() ? " netmail to " + w.to + "," : " " + w.area + ",";
    }
    if (!out.empty()) out.pop_back();
    line("written by the sysop and exported: " + std::to_string(written_count) +
         (out.empty() ? "" : ":") + out);
    int packets_count = 0;
    std::string faults;
    for (const LabPacket& p : packets) {
      if (p.day != day) continue;
      ++packets_count;
      if (!p.fault.empty()) faults += " " + p.name + " " + p.fault + ",";
    }
    if (!faults.empty()) faults.pop_back();
    line("packets tossed: " + std::to_string(packets_count) +
         (faults.empty() ? "" : "; bad:" + faults));
    for (const LabTransfer& t : transfers) {
      // Transfers go by the time of the session. A's bundle of 23:58 is listed on 14 March
      // although its packets are counted on the 15th.
      if (day_of(t.time) != day) continue;
      line("binkd " + t.time.substr(11) + ": " + t.name + " (" +
           std::to_string(t.bytes) + " bytes, " +
           (t.bundle ? "bundle" : "packet") + ") from " + t.from + " to " +
           t.to);
    }
    line("");
  }
  return s;
}

// Returns the names of what is not installed, empty when the lab can run. run() throws on the same
// list, so a caller can ask first and skip the lab. binkd is asked for only when sessions are to
// use it.
std::vector<std::string> lab_missing(bool binkd) {
  const LabPrograms p = find_lab_programs();
#ifdef _WIN32
  return {"POSIX"};
#endif
  std::vector<std::string> missing;
  for (const auto& [path, name] : {std::pair{&p.crashmail, "crashmail"},
                                   {&p.faketime_library, "faketime"},
                                   {&p.zip, "zip"},
                                   {&p.unzip, "unzip"},
                                   {&p.crashexport, "crashexport"}}) {
    if (path->empty()) missing.push_back(name);
  }
  if (binkd && p.binkd.empty()) missing.push_back("binkd");
  return missing;
}

// The directory should be new or empty: message numbers go on from files already there, and old
// binkd log lines would count as ended sessions. The path must be absolute, because it goes as it
// stands into the unpack script, which runs in B's tmp directory.
LabResult run_fido_lab(const std::string& dir, const LabOptions& options) {
  Lab lab(dir, options);
  return lab.run();
}

}  // namespace rendo::testing
