// The fast scan of Vorn's echomail lines must take a line exactly as the
// plain scan of the grammar reads it, or refuse it, by every path that this
// processor runs (the scalar scan, and the SSE2 and AVX2 windows): over a
// table of line shapes, cut at every byte of the data, and with room after
// the line for the scans that test no end. Each cut is copied into a
// buffer of just its size, so that a read past the end shows under the
// address sanitizer.
#include "logread/echomail_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "logread/area_tags.h"
#include "logread/log_scan.h"
#include "platform/ascii.h"

namespace rendo {
namespace {

TEST(EchomailScanTest, ShortDigitsReadAsTheByteLoopReads) {
  const std::string kDigits[] = {"",           "0",          "7",
                                 "42",         "000",        "1234567",
                                 "12345678",   "99999999",   "123456789",
                                 "4294967295", "4294967296", "0000000000012"};
  for (const std::string& digits : kDigits) {
    for (int after = 0; after < 256; ++after) {
      // With the data ending right after the byte, and with room to spare.
      for (const std::string& tail : {std::string(), std::string(9, 'x')}) {
        const std::string text =
            digits + std::string(1, static_cast<char>(after)) + tail;
        const char* end = text.data() + text.size();
        uint32_t want = 0xDEAD, got = 0xDEAD;
        const char* want_end = scan_digits(text.data(), end, &want);
        const char* got_end = scan_short_digits(text.data(), end, &got);
        ASSERT_EQ(got_end, want_end) << "\"" << digits << "\" then " << after;
        if (want_end != nullptr) {
          ASSERT_EQ(got, want) << "\"" << digits << "\" then " << after;
        }
      }
    }
  }
}

TEST(EchomailScanTest, ShortLiteralComparesOnlyItsBytes) {
  const std::string text = " (Sent=5) (Dupes=1)";
  EXPECT_TRUE(starts_with_short(text.data(), " (Sent="));
  EXPECT_FALSE(starts_with_short(text.data() + 1, " (Sent="));
  EXPECT_TRUE(starts_with_short(text.data() + 8, ") (Dupes"));
  EXPECT_FALSE(starts_with_short(text.data() + 8, ") (dupes"));
}

// The paths this build and processor run, the reference first.
std::vector<ScanPath> paths() {
  std::vector<ScanPath> all;
  for (ScanPath p : {ScanPath::kScalar, ScanPath::kSse2, ScanPath::kAvx2}) {
    if (scan_path_runs(p)) all.push_back(p);
  }
  return all;
}

TEST(EchomailScanTest, PathsResolveToOnesThatRun) {
  EXPECT_TRUE(scan_path_runs(ScanPath::kScalar));
  EXPECT_NE(resolve_scan_path(ScanPath::kBest), ScanPath::kBest);
  for (ScanPath p :
       {ScanPath::kBest, ScanPath::kScalar, ScanPath::kSse2, ScanPath::kAvx2}) {
    const ScanPath got = resolve_scan_path(p);
    EXPECT_TRUE(scan_path_runs(got)) << scan_path_name(p);
    if (p != ScanPath::kBest && scan_path_runs(p)) {
      EXPECT_EQ(got, p);
    }
  }
#if defined(__x86_64__)
  // Every x86-64 processor has SSE2, and every build uses it.
  EXPECT_TRUE(scan_path_runs(ScanPath::kSse2));
#endif
}

// One line, in parts.
struct Shape {
  std::string start = "+ E ";
  std::string tag = "FIDO.GENERAL";
  std::string dots = " ........ ";
  std::string in = "12";
  std::string sent_mark = " (Sent=";
  std::string sent = "24";
  std::string dupes_mark = ") (Dupes=";
  std::string dupes = "1";
  std::string end = ")\n";

  std::string line() const {
    return start + tag + dots + in + sent_mark + sent + dupes_mark + dupes +
           end;
  }
  // Vorn's own shape, which the fast scan must take when the data holds
  // the whole line: one blank after the tag, dots or none, at most one
  // blank after them, exact marks and a line end after the last count.
  bool vorn_shape() const {
    auto digits = [](const std::string& s) {
      if (s.empty()) return false;
      for (char c : s) {
        if (c < '0' || c > '9') return false;
      }
      return true;
    };
    bool tag_ok = !tag.empty() && tag.size() < kFastTagMax;
    for (char c : tag) {
      if (static_cast<unsigned char>(c) <= 0x20) tag_ok = false;
    }
    size_t dot_end = 1;
    while (dot_end < dots.size() && dots[dot_end] == '.') ++dot_end;
    const bool dots_ok =
        !dots.empty() && dots[0] == ' ' &&
        (dot_end == dots.size() ||
         (dot_end > 1 && dot_end + 1 == dots.size() && dots.back() == ' '));
    return start == "+ E " && tag_ok && dots_ok && digits(in) &&
           sent_mark == " (Sent=" && digits(sent) &&
           dupes_mark == ") (Dupes=" && digits(dupes) &&
           (end == ")\n" || end == ")\r\n");
  }
};

std::vector<Shape> shapes() {
  std::vector<Shape> all;
  const Shape base;
  // Tags of every length from 1 to 80, and of odd bytes.
  const std::string letters = "FIDO.GENERAL_fido-general.0123456789";
  for (size_t len = 1; len <= 80; ++len) {
    Shape s = base;
    s.tag.clear();
    for (size_t i = 0; i < len; ++i) s.tag += letters[i % letters.size()];
    all.push_back(s);
  }
  for (const char* tag : {"\x80\xff", "A\x01Z", "#", ".", "(Sent=", "a\x7f"}) {
    Shape s = base;
    s.tag = tag;
    all.push_back(s);
  }
  // What stands between the tag and the first count.
  for (const std::string& dots :
       {std::string(" "), std::string("  "), std::string("\t"),
        std::string(" ."), std::string(" . "), std::string(" ........"),
        std::string(" ........  "), std::string(" ....... \t"),
        " " + std::string(70, '.') + " ", " " + std::string(7, '.') + " ",
        " " + std::string(8, '.') + " ", " " + std::string(9, '.') + " ",
        std::string(" # "), std::string(" #"), std::string(" \v"),
        std::string(" .:. ")}) {
    Shape s = base;
    s.dots = dots;
    all.push_back(s);
  }
  // Counts of 1 to 20 digits and other texts, in each of the three places
  // and in all three at once.
  const std::vector<std::string> counts = {"0",
                                           "7",
                                           "42",
                                           "999",
                                           "1234",
                                           "12345",
                                           "1234567",
                                           "12345678",
                                           "4294967295",
                                           "4294967296",
                                           "00000000000000000012",
                                           "18446744073709551617",
                                           "",
                                           "-3",
                                           "+3",
                                           " 3",
                                           "x"};
  for (const std::string& a : counts) {
    for (const std::string& b : counts) {
      Shape s = base;
      s.in = a;
      s.sent = b;
      all.push_back(s);
      s = base;
      s.sent = a;
      s.dupes = b;
      all.push_back(s);
      s = base;
      s.in = a;
      s.dupes = b;
      s.tag = "F";
      s.dots = " ";
      all.push_back(s);
    }
  }
  // Runs of dots from none to lines of 200 bytes, so that the line's end,
  // the counts and the marks fall on every byte of a 64-byte window and
  // beyond it; a short tag and counts of up to 20 digits too.
  for (const char* end : {")\n", ")\r\n"}) {
    for (size_t dots = 0; dots <= 150; ++dots) {
      Shape s = base;
      s.end = end;
      s.dots = " " + std::string(dots, '.') + (dots % 3 == 0 ? "" : " ");
      all.push_back(s);
      if (dots % 7 == 0) {
        s.tag = "T";
        s.in = std::string(1 + dots % 20, '9');
        s.dupes = std::string(1 + dots / 8, '1');
        all.push_back(s);
      }
    }
  }
  // The marks, the line's start and its end.
  for (const char* mark :
       {" (Sent= ", "  (Sent=", " (sent=", "(Sent=", " (Sent", " (Sent=="}) {
    Shape s = base;
    s.sent_mark = mark;
    all.push_back(s);
  }
  for (const char* mark :
       {") (Dupes= ", ")  (Dupes=", ")(Dupes=", ") (Dupes", ") (dupes=", ""}) {
    Shape s = base;
    s.dupes_mark = mark;
    all.push_back(s);
  }
  for (const char* start :
       {"+ e ", "+  E ", "+ E  ", "+ EX ", " + E ", "+E ", "+ E\t", "* E "}) {
    Shape s = base;
    s.start = start;
    all.push_back(s);
  }
  for (const char* end : {")\r\n", ")", ") \n", ")x\n", "\n", ")\r", ")\r\r\n",
                          "", "))\n", ")\n\n"}) {
    for (const char* tag : {"FIDO.GENERAL", "A"}) {
      Shape s = base;
      s.end = end;
      s.tag = tag;
      all.push_back(s);
    }
  }
  return all;
}

// What the scan takes from `data` cut at `size`, held in a buffer of just
// that size.
bool scan_cut(ScanPath path, const std::string& data, size_t size,
              std::string* tag, EchomailScan* out) {
  std::unique_ptr<char[]> buffer(new char[size + 1]);
  std::memcpy(buffer.get(), data.data(), size);
  const char* at = buffer.get();
  int hashes = 0;
  uint32_t told = 0;
  if (!scan_vorn_echomail_by(path, at, at + size, out, &hashes, &told)) {
    return false;
  }
  EXPECT_GE(hashes, 1);
  EXPECT_EQ(told, out->hash);
  EXPECT_GE(out->tag, at);
  EXPECT_LE(out->tag + out->tag_len, at + size);
  *tag = std::string(out->tag, out->tag_len);
  return true;
}

// The fast scan against the plain one for the line at the start of `data`.
void check(ScanPath path, const std::string& line, const std::string& data,
           size_t size, bool must_take) {
  SCOPED_TRACE(std::string(scan_path_name(path)) + ": line \"" + line +
               "\", data cut at " + std::to_string(size));
  EchomailScan fast;
  std::string fast_tag;
  const bool taken = scan_cut(path, data, size, &fast_tag, &fast);
  if (must_take) {
    EXPECT_TRUE(taken);
  }
  if (!taken) return;
  // Taken: the whole line and its end are in the data, and the line reads
  // the same the plain way, as the text reader hands it on (CR LF as LF).
  const size_t line_feed = line.find('\n');
  ASSERT_NE(line_feed, std::string::npos);
  ASSERT_LE(fast.bytes, size);
  ASSERT_EQ(fast.bytes, line_feed + 1);
  ASSERT_EQ(fast.text, line_feed - (line[line_feed - 1] == '\r' ? 1 : 0));
  const std::string piece = line.substr(0, fast.text) + "\n";
  ASSERT_TRUE(piece.starts_with("+ E ") && !is_blank(piece[4]));
  std::string_view plain_tag;
  uint32_t plain[3];
  ASSERT_TRUE(scan_echomail(piece, 4, &plain_tag, plain));
  EXPECT_EQ(fast_tag, plain_tag);
  EXPECT_EQ(fast.n[0], plain[0]);
  EXPECT_EQ(fast.n[1], plain[1]);
  EXPECT_EQ(fast.n[2], plain[2]);
  const AreaTags::Key key = AreaTags::key_of(fast_tag);
  EXPECT_EQ(fast.key.w0, key.w0);
  EXPECT_EQ(fast.key.w1, key.w1);
  EXPECT_EQ(fast.hash, AreaTags::hash_of(fast_tag));
}

// More lines after the line: with them the data has room for the scans
// that test no end.
std::string next_lines() {
  std::string after;
  while (after.size() < 200) after += "+ E NEXT.AREA 1 (Sent=1) (Dupes=0)\n";
  return after;
}

TEST(EchomailScanTest, TakesWhatThePlainScanReadsOrRefuses) {
  const std::string after = next_lines();
  for (ScanPath path : paths()) {
    int taken_whole = 0;
    for (const Shape& s : shapes()) {
      const std::string line = s.line();
      const std::string data = line + after;
      // Cut at every byte of the line and some way past it.
      for (size_t size = 0; size <= line.size() + 140 && size <= data.size();
           ++size) {
        check(path, line, data, size, s.vorn_shape() && size >= line.size());
        if (::testing::Test::HasFatalFailure()) return;
      }
      if (s.vorn_shape()) ++taken_whole;
    }
    // The table holds Vorn's shape in many forms.
    EXPECT_GT(taken_whole, 100);
  }
}

TEST(EchomailScanTest, WhatFollowsTheLineInItsWindowChangesNothing) {
  // A short line, so that its window holds what comes after it: another
  // line, NUL bytes, Ctrl-Z, empty lines, a line end at once.
  const std::string kAfter[] = {next_lines(),
                                std::string(200, '\0'),
                                std::string(200, '\x1a'),
                                std::string(200, '\n'),
                                std::string(200, '\r'),
                                "\r\n" + next_lines(),
                                std::string(150, ' ') + "\n",
                                std::string(150, '9') + "\n"};
  for (ScanPath path : paths()) {
    for (const char* tag : {"A", "FIDO.GENERAL", "ABCDEFGHIJKLMNOPQ"}) {
      for (const char* end : {")\n", ")\r\n"}) {
        Shape s;
        s.tag = tag;
        s.dots = " ";
        s.end = end;
        const std::string line = s.line();
        for (const std::string& after : kAfter) {
          check(path, line, line + after, line.size() + after.size(), true);
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

TEST(EchomailScanTest, RefusesLinesWithNulOrCtrlZOrCutShort) {
  // A NUL or a Ctrl-Z in place of any byte, or the line ended after any of
  // its bytes: the reader cuts or ends such a line, so no scan may take
  // it, whatever stands in the window after it.
  const std::string after = next_lines();
  Shape base;
  base.end = ")";
  for (const char* end : {"\n", "\r\n"}) {
    const std::string text = base.line();
    std::vector<std::string> lines;
    for (size_t i = 0; i < text.size(); ++i) {
      for (char odd : {'\0', '\x1a'}) {
        std::string line = text + end;
        line[i] = odd;
        lines.push_back(line);
      }
      lines.push_back(text.substr(0, i) + end);
    }
    for (ScanPath path : paths()) {
      for (const std::string& line : lines) {
        const std::string data = line + after;
        EchomailScan out;
        std::string tag;
        EXPECT_FALSE(scan_cut(path, data, data.size(), &tag, &out))
            << scan_path_name(path) << ": \"" << line << "\"";
      }
    }
  }
}

}  // namespace
}  // namespace rendo
