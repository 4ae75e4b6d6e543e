/*
 * Checks the file services against real files in a scratch directory, with plain tables for the
 * functions that only work on strings. The searches build on each other: a pattern is split into
 * directory and name, the directory is resolved, and the entries are matched without regard to
 * ASCII case and returned in byte order. Where the systems differ, a test either skips itself or
 * picks its expected values by kOnWindows at run time, so both variants must compile on both
 * systems. The later tests cover the open file objects, where the order of calls matters: an
 * append file holds off other writers from open to close.
 */
#include "platform/files.h"

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::kOnWindows;
using testing::make_dir;
using testing::ScratchDir;
using testing::write_file;

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

// Folding covers ASCII letters only: 0xC4 and 0xE4 differ by the same 0x20 as 'A' and 'a', yet
// must not match. A star may need to try several lengths. For "a*b*c" on "aXbYbZc" the first takes
// "X" and the second "YbZ", while on "aXbYcZ" a "Z" is left after the last 'c', so the whole name
// is not covered and the match fails.
TEST(WildcardMatch, Table) {
  const MatchCase cases[] = {
      {"*.*", "A.B", true},
      {"*.*", "README", true},  // also a name without a dot
      {"*.*", ".x", true},
      {"*", "VORN.LOG", true},
      {"*", "", true},
      {"VORN.LOG", "VORN.LOG", true},
      {"VORN.LOG", "vorn.log", true},
      {"vorn.log", "VoRn.LoG", true},
      {"VORN.LOG", "VORN.LOGX", false},
      {"VORN.LOG", "VORN.LO", false},
      {"VORN*.LOG", "VORN.LOG", true},  // '*' may be empty
      {"VORN*.LOG", "VORN12.LOG", true},
      {"VORN*.LOG", "vorn.old.log", true},  // and may hold dots
      {"VORN*.LOG", "VORN.LOG.BAK", false},
      {"*.LOG", "LOG", false},
      {"VORN.*", "VORN", false},  // only "*.*" matches names without a dot
      {"*LOG", "VORN.LOG", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYcZ", false},
      {"**x", "abx", true},
      {"VORN?.LOG", "VORN1.LOG", true},
      {"VORN?.LOG", "VORN.LOG", false},  // '?' is exactly one character
      {"VORN?.LOG", "VORN12.LOG", false},
      {"?", "", false},
      {"A?C", "a.c", true},
      {"??", "ab", true},
      {"??", "abc", false},
      {"@", "`", false},  // 0x40/0x60 differ by the case bit, not letters
      {"[", "{", false},
      {"\xC4.LOG", "\xC4.log", true},  // bytes 128-255 are compared exactly
      {"\xC4.LOG", "\xE4.LOG", false},
      {"\x8E", "\x84", false},
      {"?\x99", "a\x99", true},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the message names the row, since all
  // rows fail on the same source line.
  for (const MatchCase& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches)
        << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
  }
}

// Keeps the order of the search result, so comparing the names also checks the sorting.
std::vector<std::string> names_of(const std::vector<FoundFile>& found) {
  std::vector<std::string> names;
  for (const FoundFile& f : found) names.push_back(f.name);
  return names;
}

// The remove option clears just these three bits. With the default, replace, they would become the
// whole mode and leave the file writable but not readable.
void make_read_only(const std::string& path) {
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
}

TEST(FindFiles, PlainFilesInByteOrderWithSizes) {
  // GTEST_SKIP returns from the test body, so nothing below it runs on Windows.
  if (kOnWindows) GTEST_SKIP() << "POSIX rules: dot-files hidden, links";
  // Relative names from here on lie in this directory, so it must exist before the first
  // write_file.
  ScratchDir scratch;
  write_file("b.log", "12345");
  write_file("A.LOG", "");
  write_file("Z.log", "zz");
  write_file("c.LOG", "ccc");
  write_file("\xE9.log", "e");  // above every ASCII name
  write_file(".hidden.log", "h");
  write_file("other.txt", "o");
  ASSERT_TRUE(make_dir("d.log"));
  // A link to a plain file is found under its own name, but with the size of its target: e.log is
  // expected with the 5 bytes of b.log.
  ASSERT_TRUE(testing::make_symlink("b.log", "e.log"));
  // A link whose target is missing is no plain file, so f.log must stay out of the results below.
  ASSERT_TRUE(testing::make_symlink("nowhere", "f.log"));
  write_file("g.log", "read only");
  make_read_only("g.log");

  std::vector<FoundFile> found = find_files("*.LOG");
  EXPECT_EQ(names_of(found),
            (std::vector<std::string>{"A.LOG", "Z.log", "b.log", "c.LOG",
                                      "e.log", "g.log", "\xE9.log"}));
  // A POSIX file has no hidden attribute; the leading dot still hides.
  EXPECT_EQ(names_of(find_files("*.LOG", Attributes::kHiddenToo)),
            names_of(found));
  std::vector<uint64_t> sizes;
  for (const FoundFile& f : found) sizes.push_back(f.size);
  // Same order as the names above: A.LOG is empty, Z.log has 2 bytes, and the 9 is "read only" in
  // g.log, which a search still finds although it can't be written.
  EXPECT_EQ(sizes, (std::vector<uint64_t>{0, 2, 5, 3, 5, 9, 1}));

  EXPECT_EQ(
      names_of(find_files("*.*")),
      (std::vector<std::string>{"A.LOG", "Z.log", "b.log", "c.LOG", "e.log",
                                "g.log", "other.txt", "\xE9.log"}));
  // A pattern without wildcards is matched like the others, and the result carries the name as it
  // is on disk, not as asked for.
  EXPECT_EQ(names_of(find_files("B.Log")), std::vector<std::string>{"b.log"});
  EXPECT_TRUE(find_files("d.log").empty());
  EXPECT_TRUE(find_files("f.log").empty());
  EXPECT_TRUE(find_files(".hidden.log").empty());
  EXPECT_TRUE(find_files("none*.log").empty());
}

// On Windows "hidden" is the attribute: a leading dot hides nothing, and
// hidden and system files, and directories, never match.
TEST(FindFiles, WindowsPlainFilesByAttributes) {
  if (!kOnWindows) GTEST_SKIP() << "Windows file attributes";
  ScratchDir scratch;
  write_file("b.log", "12345");
  write_file("A.LOG", "");
  write_file("c.LOG", "ccc");
  write_file(".dot.log", "dd");
  write_file("hidden.log", "h");
  ASSERT_TRUE(testing::set_hidden("hidden.log"));
  write_file("system.log", "s");
  ASSERT_TRUE(testing::set_system("system.log"));
  write_file("g.log", "read only");
  make_read_only("g.log");
  ASSERT_TRUE(make_dir("d.log"));
  write_file("other.txt", "o");

  std::vector<FoundFile> found = find_files("*.LOG");
  EXPECT_EQ(names_of(found),
            (std::vector<std::string>{".dot.log", "A.LOG", "b.log", "c.LOG",
                                      "g.log"}));
  std::vector<uint64_t> sizes;
  for (const FoundFile& f : found) sizes.push_back(f.size);
  // Byte order puts '.' (0x2E) before 'A' (0x41) and that before 'b' (0x62), so the 2 bytes of
  // .dot.log come first and the empty A.LOG second.
  EXPECT_EQ(sizes, (std::vector<uint64_t>{2, 0, 5, 3, 9}));
  EXPECT_EQ(names_of(find_files("B.Log")), std::vector<std::string>{"b.log"});
  EXPECT_TRUE(find_files("hidden.log").empty());
  EXPECT_TRUE(find_files("system.log").empty());
  EXPECT_TRUE(find_files("d.log").empty());
  // The five .log names above plus other.txt; the hidden file, the system file and the directory
  // are left out.
  EXPECT_EQ(names_of(find_files("*.*")).size(), 6u);
  // Hidden and system files too when asked; still no directory.
  EXPECT_EQ(names_of(find_files("*.LOG", Attributes::kHiddenToo)),
            (std::vector<std::string>{".dot.log", "A.LOG", "b.log", "c.LOG",
                                      "g.log", "hidden.log", "system.log"}));
}

TEST(FindFiles, DirectoryPartIsResolved) {
  ScratchDir scratch;
  ASSERT_TRUE(make_dir("Logs"));
  write_file("Logs/vorn1.log", "1");
  write_file("Logs/vorn2.log", "22");
  const std::vector<std::string> both = {"vorn1.log", "vorn2.log"};
  // The names come back without their directory, whichever way the pattern spelled it.
  EXPECT_EQ(names_of(find_files("LOGS/VORN?.LOG")), both);
  EXPECT_EQ(names_of(find_files("logs\\vorn*.log")), both);
  EXPECT_EQ(names_of(find_files(scratch.path() + "/LOGS/*.*")), both);
  EXPECT_EQ(names_of(find_files(scratch.path() + "\\LOGS\\*.*")), both);
  EXPECT_TRUE(find_files("Missing/*.*").empty());
  // With nothing after the separator the name pattern is empty, and that matches no entry rather
  // than all of them.
  EXPECT_TRUE(find_files("Logs/").empty());
}

TEST(ResolvePath, ExactThenFirstFoldedThenAsWritten) {
  if (kOnWindows) GTEST_SKIP() << "Windows resolves names itself";
  ScratchDir scratch;
  ASSERT_TRUE(make_dir("Sub"));
  // Byte order: "LOG.TXT" < "Log.txt" < "log.TXT".
  write_file("Sub/Log.txt", "");
  // These names differ only in case, so the test needs a file system that keeps them as separate
  // files.
  write_file("Sub/LOG.TXT", "");
  write_file("Sub/log.TXT", "");
  struct Case {
    std::string path;
    std::string resolved;
  };
  // Each component is resolved by itself: an exact name wins, else the first entry equal but for
  // case, else the text stays as given. For "sub/log.txt", "sub" finds "Sub"; no "log.txt" exists,
  // and "LOG.TXT" precedes "Log.txt" because 'O' (0x4F) is below 'o' (0x6F). Runs of separators
  // become one '/', and a trailing one is kept.
  const Case cases[] = {
      {"Sub/Log.txt", "Sub/Log.txt"},  // exact beats an earlier folded entry
      {"SUB/log.TXT", "Sub/log.TXT"},
      {"sub/log.txt", "Sub/LOG.TXT"},   // first folded entry in byte order
      {"sub\\Log.txt", "Sub/Log.txt"},  // '\' separates too
      {"sub\\\\Log.txt", "Sub/Log.txt"},
      {"sub/new.txt", "Sub/new.txt"},  // absent: kept as written
      {"NoDir/Sub/Log.txt", "NoDir/Sub/Log.txt"},
      {"SUB/", "Sub/"},
      {"./sub/LOG.txt", "./Sub/LOG.TXT"},
      {scratch.path() + "/SUB/LOG.txt", scratch.path() + "/Sub/LOG.TXT"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_path(c.path), c.resolved) << c.path;
  }
}

TEST(ResolvePath, WindowsResolvesNamesItself) {
  if (!kOnWindows) GTEST_SKIP() << "POSIX resolves every component";
  // The text must come back unchanged, with separators and case as given, so no files are needed
  // here.
  for (const char* path : {"sub\\Log.TXT", "SUB/log.txt", "C:\\X\\y", ""}) {
    EXPECT_EQ(resolve_path(path), path);
  }
}

TEST(ResolvePath, OpenAndDeleteGoThroughResolution) {
  ScratchDir scratch;
  write_file("Data.Txt", "x");
  // The file exists only as "Data.Txt"; on a case-sensitive system a plain fopen with this
  // spelling would fail.
  std::FILE* f = open_file("DATA.TXT", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'x');
  std::fclose(f);
  delete_file("data.txt");
  EXPECT_FALSE(testing::file_exists("Data.Txt"));
  delete_file("data.txt");  // a failed deletion is silently ignored
}

TEST(SplitPath, Table) {
  struct Case {
    const char* path;
    PathParts parts;
  };
  // Joining the four parts gives back the path, because the directory keeps its last separator and
  // the extension its dot. Only the last dot of the final component counts: "x.tar.gz" gives
  // ".gz", and the dot in "dir.d/name" starts no extension.
  const Case cases[] = {
      {"VORN.LOG", {"", "", "VORN", ".LOG"}},
      {"logs/vorn*.log", {"", "logs/", "vorn*", ".log"}},
      {"a/b\\c.d", {"", "a/b\\", "c", ".d"}},
      {"/var/spool/", {"", "/var/spool/", "", ""}},
      {"dir.d/name", {"", "dir.d/", "name", ""}},
      {"x.tar.gz", {"", "", "x.tar", ".gz"}},
      {"", {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    PathParts p = split_path(c.path);
    EXPECT_EQ(p.drive, c.parts.drive) << c.path;
    EXPECT_EQ(p.dir, c.parts.dir) << c.path;
    EXPECT_EQ(p.name, c.parts.name) << c.path;
    EXPECT_EQ(p.ext, c.parts.ext) << c.path;
  }
}

// A leading "X:" is a drive on Windows; POSIX has no drives, so there it
// is part of the directory or the name.
TEST(SplitPath, DriveLetter) {
  struct Case {
    const char* path;
    PathParts windows;
    PathParts posix;
  };
  // A drive needs a letter at the very start, so "1:x.y" and "logs/C:x" have none on either
  // system. "c:vorn.log" has a drive but an empty directory: adding a separator there would change
  // which directory is meant.
  const Case cases[] = {
      {"C:\\FIDO\\VORN.LOG",
       {"C:", "\\FIDO\\", "VORN", ".LOG"},
       {"", "C:\\FIDO\\", "VORN", ".LOG"}},
      {"c:vorn.log", {"c:", "", "vorn", ".log"}, {"", "", "c:vorn", ".log"}},
      {"D:/logs/x", {"D:", "/logs/", "x", ""}, {"", "D:/logs/", "x", ""}},
      {"Z:", {"Z:", "", "", ""}, {"", "", "Z:", ""}},
      {"1:x.y", {"", "", "1:x", ".y"}, {"", "", "1:x", ".y"}},
      {"logs/C:x", {"", "logs/", "C:x", ""}, {"", "logs/", "C:x", ""}},
  };
  for (const Case& c : cases) {
    const PathParts& want = kOnWindows ? c.windows : c.posix;
    PathParts p = split_path(c.path);
    EXPECT_EQ(p.drive, want.drive) << c.path;
    EXPECT_EQ(p.dir, want.dir) << c.path;
    EXPECT_EQ(p.name, want.name) << c.path;
    EXPECT_EQ(p.ext, want.ext) << c.path;
  }
}

TEST(MatchingPaths, DirectoryOfThePatternAndFoundNames) {
  ScratchDir scratch;
  ASSERT_TRUE(make_dir("Logs"));
  write_file("Logs/Vorn1.Log", "12345");
  write_file("Logs/vorn2.log", "");
  const std::vector<MatchingPath> found = matching_paths("LOGS/VORN*.LOG");
  // ASSERT stops the test here on a wrong count, before the indexing below could run past the end.
  // "Vorn1.Log" comes first because 'V' (0x56) sorts below 'v' (0x76).
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].path, "LOGS/Vorn1.Log");  // as typed, then as found
  EXPECT_EQ(found[0].size, 5u);
  EXPECT_EQ(found[1].path, "LOGS/vorn2.log");
  EXPECT_TRUE(matching_paths("LOGS/NONE*.LOG").empty());
}

TEST(InputFile, ReadsFromTheStartOrAnyOffset) {
  ScratchDir scratch;
  write_file("In.Dat", "abcdefgh");
  InputFile file;
  EXPECT_FALSE(file.open("missing.dat"));
  ASSERT_TRUE(file.open("IN.DAT"));
  char buffer[16];
  // Only 3 of the 8 bytes lie at or after offset 5; a short count marks the end of the file and is
  // not a failure.
  EXPECT_EQ(file.read_at(5, buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "fgh");
  EXPECT_EQ(file.read(buffer, 3), 3u);  // read_at left the position alone
  EXPECT_EQ(std::string(buffer, 3), "abc");
  // The previous read stopped at 3, so 5 bytes remain, and the next call returns 0 at the end.
  EXPECT_EQ(file.read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(file.read(buffer, sizeof buffer), 0u);
  EXPECT_EQ(file.read_at(8, buffer, sizeof buffer), 0u);
}

TEST(AppendFile, AppendsUnderALockAndCutsBack) {
  ScratchDir scratch;
  write_file("Hist.Dat", "old\n");
  AppendFile file;
  ASSERT_TRUE(file.open("HIST.DAT"));
  EXPECT_TRUE(file.regular());
  EXPECT_EQ(file.size_at_open(), 4u);
  // A second writer is held off while the first has the file open.
  AppendFile other;
  // Both objects live in one process, so the lock must hold between separate opens; one owned by
  // the process as a whole would let this through.
  EXPECT_FALSE(other.open("hist.dat"));
  EXPECT_TRUE(file.append("new\n"));
  EXPECT_TRUE(file.sync());
  // Readers are still admitted while the writer holds the file.
  EXPECT_EQ(testing::read_file("Hist.Dat"), "old\nnew\n");
  // Cutting back to the 4 bytes present at open undoes the append, leaving "old\n".
  EXPECT_TRUE(file.cut_to(file.size_at_open()));
  EXPECT_TRUE(file.close());
  EXPECT_EQ(testing::read_file("Hist.Dat"), "old\n");
  // Closing the first object released the file, and an object whose open failed can be opened
  // again.
  ASSERT_TRUE(other.open("hist.dat"));
  EXPECT_TRUE(other.close());

  AppendFile fresh;
  // Opening creates a file that is absent, but not its directories, as the last case shows.
  ASSERT_TRUE(fresh.open("NEW.DAT"));
  EXPECT_EQ(fresh.size_at_open(), 0u);
  EXPECT_TRUE(fresh.append("x"));
  EXPECT_TRUE(fresh.sync());
  EXPECT_TRUE(fresh.close());
  EXPECT_EQ(testing::read_file("NEW.DAT"), "x");
  AppendFile nowhere;
  EXPECT_FALSE(nowhere.open("no/such/dir/H.DAT"));
}

TEST(CreateNewFile, NeverReplacesAFileInAnyCase) {
  ScratchDir scratch;
  write_file("18.MSG", "keep");
  // On a case-sensitive system an exclusive create alone would succeed here, so the existing
  // spelling has to be looked up first.
  EXPECT_EQ(create_new_file("18.msg"), nullptr);
  EXPECT_EQ(create_new_file("18.MSG"), nullptr);
  EXPECT_EQ(testing::read_file("18.MSG"), "keep");
  std::FILE* made = create_new_file("19.msg");
  ASSERT_NE(made, nullptr);
  std::fputs("a\r\n", made);  // raw bytes: no line-end translation
  // The flush must come first: it hands the stream's buffered bytes to the system, which can then
  // put them on disk.
  EXPECT_TRUE(std::fflush(made) == 0 && sync_stream(made));
  std::fclose(made);
  EXPECT_EQ(testing::read_file("19.msg"), "a\r\n");
  EXPECT_EQ(create_new_file("missing/20.msg"), nullptr);
}

}  // namespace
}  // namespace rendo
