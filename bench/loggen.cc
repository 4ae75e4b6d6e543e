// Writes a large synthetic Vorn log for timing rendo: runs of Begin, bundle,
// packet, echomail, netmail, totals, export and End lines with CR LF line
// ends, spread over a number of days, with a chosen number of areas and
// links (origin addresses).
//
//   rendo_loggen [--profile=NAME] OUT SIZE_MB [AREAS] [ADDRESSES] [DAYS]
//
// SIZE_MB may be a fraction (0.25): the tests take small logs too.
//
// Profiles, each with 3000 areas and 800 links unless told otherwise:
//   mixed  a few hubs that carry most echoes and many downlinks that write
//          in a handful of popular ones; 15 % of area lines with duplicates
//          (the default).
//   hub    a busy hub: every link feeds 60-400 areas, drawn with a skewed
//          (Pareto-like) preference for the popular ones; a packet names
//          1-40 of its link's areas; 15 % of area lines with duplicates.
//   dupes  duplicate-heavy: every packet comes from a random link and
//          names 40 areas drawn evenly from all of them; 40 % of area lines
//          carry duplicates, so that the duplicate lists hold a large share
//          of all link/area pairs (about 1.2 million at 300 MB).
//
// The output is the same for the same arguments.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {  // xorshift64*
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717ull;
  }
  // Uniform in [lo, hi].
  int between(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
  }
  bool chance(int percent) { return between(1, 100) <= percent; }
  // Skewed towards the front, as real traffic is: a few busy areas and
  // senders, many quiet ones.
  int skewed(int n) {
    double u = static_cast<double>(next() >> 11) / 9007199254740992.0;
    return static_cast<int>(n * u * u * u);
  }

 private:
  uint64_t state_;
};

std::vector<std::string> make_areas(int count, Random& rng) {
  static const char* const kPrefix[] = {"FIDO.", "NET_",   "",      "C_",
                                        "OS2",   "LINUX.", "HAM_",  "ASIAN_",
                                        "Z1_",   "SYSOP.", "TECH_", "DOS."};
  static const char* const kWord[] = {
      "GENERAL", "SYSOP",   "PROG",  "HELP",  "CHAT",  "ECHO", "MODEM",
      "BINKLEY", "TREK",    "WRITE", "GAMES", "HAM",   "SALE", "NEWS",
      "PASCAL",  "ASM",     "WIN",   "UNIX",  "BBS",   "ADS",  "MUSIC",
      "SCIENCE", "COOKING", "PETS",  "CARS",  "BOOKS", "FILE", "NODELIST"};
  std::vector<std::string> areas;
  for (int i = 0; i < count; ++i) {
    std::string tag = kPrefix[rng.between(0, 11)];
    tag += kWord[rng.between(0, 27)];
    tag += std::to_string(i);
    areas.push_back(tag);
  }
  return areas;
}

std::vector<std::string> make_addresses(int count, Random& rng) {
  std::vector<std::string> addresses;
  for (int i = 0; i < count; ++i) {
    char text[64];
    int n = std::snprintf(text, sizeof text, "%d:%d/%d", rng.between(1, 4),
                          100 + i / 40, 1 + i % 40 * 7);
    if (rng.chance(10)) {
      std::snprintf(text + n, sizeof text - n, ".%d", rng.between(1, 20));
    }
    addresses.emplace_back(text);
  }
  return addresses;
}

enum class Profile { kMixed, kHub, kDupes };

// The areas each address sends. Mixed: the first few addresses are hubs
// that carry most of the echoes, the rest are downlinks and points that
// write in a handful of popular ones. Hub: every link feeds 60-400 areas,
// the popular ones more likely. Dupes: feeds are not used.
std::vector<std::vector<int>> make_feeds(Profile profile, int address_count,
                                         int hubs, int area_count,
                                         Random& rng) {
  std::vector<std::vector<int>> feeds(address_count);
  for (int a = 0; a < address_count; ++a) {
    std::vector<int>& feed = feeds[a];
    if (profile == Profile::kHub) {
      const int n = std::min(area_count, rng.between(60, 400));
      std::vector<bool> taken(area_count, false);
      while (static_cast<int>(feed.size()) < n) {
        const int area = rng.skewed(area_count);
        if (!taken[area]) {
          taken[area] = true;
          feed.push_back(area);
        }
      }
    } else if (a < hubs) {
      for (int i = 0; i < area_count; ++i) {
        if (rng.chance(70)) feed.push_back(i);
      }
    } else {
      const int n = rng.between(1, 40);
      for (int i = 0; i < n; ++i) feed.push_back(rng.skewed(area_count));
    }
    if (feed.empty()) feed.push_back(0);
  }
  return feeds;
}

struct Day {
  int month, day, year;
};

Day day_after(Day d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (++d.day > kDays[d.month - 1]) {
    d.day = 1;
    if (++d.month > 12) {
      d.month = 1;
      ++d.year;
    }
  }
  return d;
}

std::string clock_text(int seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600 % 24,
                seconds / 60 % 60, seconds % 60);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  Profile profile = Profile::kMixed;
  if (argc > 1 && std::strncmp(argv[1], "--profile=", 10) == 0) {
    const std::string name = argv[1] + 10;
    if (name == "hub") {
      profile = Profile::kHub;
    } else if (name == "dupes") {
      profile = Profile::kDupes;
    } else if (name != "mixed") {
      std::fprintf(stderr, "%s: profiles are mixed, hub and dupes\n", argv[0]);
      return 2;
    }
    ++argv;
    --argc;
  }
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s [--profile=mixed|hub|dupes] OUT SIZE_MB [AREAS] "
                 "[ADDRESSES] [DAYS]\n",
                 argv[0]);
    return 2;
  }
  const uint64_t target =
      static_cast<uint64_t>(std::strtod(argv[2], nullptr) * 1048576.0);
  const int area_count = argc > 3 ? std::atoi(argv[3]) : 3000;
  const int address_count = argc > 4 ? std::atoi(argv[4]) : 800;
  const int days = argc > 5 ? std::atoi(argv[5]) : 365;
  if (area_count < 1 || address_count < 1 || days < 1 || days > 370) {
    std::fprintf(stderr, "%s: AREAS and ADDRESSES >= 1, DAYS 1-370\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);

  Random rng(1993);
  const std::vector<std::string> areas = make_areas(area_count, rng);
  const std::vector<std::string> addresses = make_addresses(address_count, rng);
  const int hubs = address_count / 50 + 1;
  const std::vector<std::vector<int>> feeds =
      make_feeds(profile, address_count, hubs, area_count, rng);
  const int dupe_percent = profile == Profile::kDupes ? 40 : 15;
  const char* const us = "1:234/5";

  uint64_t written = 0;
  auto line = [&](const char* fmt, auto... args) {
    int n = std::fprintf(out, fmt, args...);
    if (n > 0) written += static_cast<uint64_t>(n);
  };

  Day date{1, 1, 1994};
  uint32_t packet_name = 0x2C5A0000u, bundle_name = 0x00EF0000u;
  for (int d = 0; d < days && written < target; ++d, date = day_after(date)) {
    const uint64_t day_end = target / days * (d + 1);
    char date_text[48];
    std::snprintf(date_text, sizeof date_text, "%02d-%02d-%04d", date.month,
                  date.day, date.year);
    int clock = 60;
    while (written < day_end) {
      const int kind =
          rng.between(1, 10);  // 1-6 toss+scan, 7-8 toss, 9-10 scan
      const bool toss = kind <= 8, scan = kind <= 6 || kind >= 9;
      line("Begin %s %s Vorn/386 v2.10 %s\r\n", date_text,
           clock_text(clock).c_str(),
           toss && scan ? "TOSS SCAN"
           : toss       ? "TOSS"
                        : "SCAN");
      uint32_t email = 0, sent = 0, dupes = 0;
      if (toss) {
        line("%s", ": Unpacking mail bundles in C:\\FIDO\\INBOUND\r\n");
        const int bundles = rng.between(1, 12);
        for (int b = 0; b < bundles && written < day_end; ++b) {
          const int sender = profile == Profile::kMixed
                                 ? (rng.chance(60) ? rng.between(0, hubs - 1)
                                                   : rng.skewed(address_count))
                                 : rng.between(0, address_count - 1);
          const std::string& from = addresses[sender];
          const std::vector<int>& feed = feeds[sender];
          line("& Unpacking %08X.MO%d from %s; %db\r\n", ++bundle_name,
               rng.between(0, 9), from.c_str(), rng.between(1, 400) * 512);
          const int packets = rng.between(1, 3);
          for (int p = 0; p < packets; ++p) {
            packet_name += static_cast<uint32_t>(rng.between(1, 999));
            if (rng.chance(3)) {
              // Now and then a packet header names no origin.
              line("@ Processing %08X.PKT S=%db D=%s\r\n", packet_name,
                   rng.between(100, 90000), us);
            } else {
              line("@ Processing %08X.PKT S=%db D=%s O=%s (Type 2+)\r\n",
                   packet_name, rng.between(100, 90000),
                   rng.chance(95)
                       ? us
                       : addresses[rng.skewed(address_count)].c_str(),
                   from.c_str());
            }
            const int echoes =
                profile == Profile::kDupes ? 40 : rng.between(1, 40);
            for (int e = 0; e < echoes; ++e) {
              const std::string& tag =
                  profile == Profile::kDupes
                      ? areas[rng.between(0, area_count - 1)]
                      : areas[feed[rng.skewed(static_cast<int>(feed.size()))]];
              const int in = rng.between(1, 60);
              const int dup = rng.chance(dupe_percent) ? rng.between(1, 5) : 0;
              const int out_copies = scan ? in * rng.between(0, 4) : 0;
              email += in;
              sent += out_copies;
              dupes += dup;
              const int dots = tag.size() < 22 ? 22 - tag.size() : 1;
              line("+ E %s %.*s %d (Sent=%d) (Dupes=%d)\r\n", tag.c_str(), dots,
                   "........................", in, out_copies, dup);
            }
            if (rng.chance(20))
              line("# Netmail ....... %d\r\n", rng.between(1, 9));
            if (rng.chance(3)) {
              line("# Mail addressed to %s ....... %d\r\n", us,
                   rng.between(1, 3));
            }
          }
        }
      }
      if (scan) {
        line("%s", ": Scanning message base for outbound echomail\r\n");
        const int exported = rng.between(0, 8);
        for (int e = 0; e < exported; ++e) {
          const int n = rng.between(1, 9);
          sent += n;
          line("- Exported %d from %s\r\n", n,
               areas[rng.skewed(area_count)].c_str());
        }
        if (rng.chance(50))
          line("%% PACK: Sent ....... %d\r\n", rng.between(1, 20));
      }
      if (toss && scan) {
        line("* Totals (EMail=%u) (Sent=%u) (Dupes=%u)\r\n", email, sent,
             dupes);
      } else if (toss) {
        line("* Totals (EMail=%u) (Sent=0) (Dupes=%u)\r\n", email, dupes);
      } else {
        line("* Totals (EMail=0) (Sent=%u)\r\n", sent);
      }
      const int elapsed = rng.between(5, 900);
      clock += elapsed;
      line("End %s %s (%d sec elapsed)\r\n\r\n", date_text,
           clock_text(clock).c_str(), elapsed);
      clock += rng.between(30, 600);
    }
  }
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
