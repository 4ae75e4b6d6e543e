/*
 * Checks the pieces the reader hands out against DOS text mode and fgets, first with written-out
 * texts, then with random ones compared to a simple model. Where a test varies the block size, the
 * pieces must stay the same: it changes only how often the buffer is refilled and grown. The files
 * live in a ScratchDir that each test makes first. pieces() reads through read_line, while
 * read_pieces() reads through read_text, which also cuts at NULs.
 */
#include "platform/text_reader.h"

#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::ScratchDir;
using testing::write_file;

// Every piece the reader gives for `content`.
std::vector<std::string> pieces(const std::string& content, size_t block_size,
                                size_t max_len) {
  write_file("in.txt", content);
  TextReader reader(block_size);
  EXPECT_TRUE(reader.open("in.txt"));
  std::vector<std::string> result;
  std::string_view piece;
  while (reader.read_line(&piece, max_len)) result.emplace_back(piece);
  return result;
}

// Block sizes that put block edges everywhere, including between CR and LF.
const size_t kBlockSizes[] = {1, 2, 3, 7, TextReader::kDefaultBlock};

TEST(TextReader, TextModeTranslation) {
  ScratchDir scratch;
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\r\nbc\r\n", {"a\n", "bc\n"}},
      {"a\rb\n", {"a\rb\n"}},  // a lone CR passes
      {"a\r\r\n", {"a\r\n"}},  // only the CR before LF goes
      {"\r\n\n\r\n", {"\n", "\n", "\n"}},
      {"last", {"last"}},  // no LF after the last line
      {"last\r", {"last\r"}},
      {"a\nb\x1a"
       "c\n",
       {"a\n", "b"}},  // Ctrl-Z ends the data
      {"a\r\x1a\n", {"a\r"}},
      {"x\n\x1a", {"x\n"}},
      {"\x1a"
       "abc\n",
       {}},
      {"", {}},
      {"\xFF\x80\r\n", {"\xFF\x80\n"}},
  };
  for (const Case& c : cases) {
    for (size_t block : kBlockSizes) {
      // No line here comes near 2046 characters, so this limit and kWholeLine must give the same
      // pieces.
      EXPECT_EQ(pieces(c.content, block, 2046), c.lines)
          << "block " << block << " content \"" << c.content << "\"";
      EXPECT_EQ(pieces(c.content, block, TextReader::kWholeLine), c.lines)
          << "block " << block << " content \"" << c.content << "\"";
    }
  }
}

TEST(TextReader, LongLinesComeInPieces) {
  ScratchDir scratch;
  std::string line;
  for (int i = 0; i < 5000; ++i) line += static_cast<char>('a' + i % 26);
  // A full piece can be told only with 2047 bytes at hand, so the block of 7 doubles up to 3584
  // and the one of 1000 up to 4000.
  for (size_t block : {size_t{7}, size_t{1000}, TextReader::kDefaultBlock}) {
    std::vector<std::string> got = pieces(line + "\r\nnext\r\n", block, 2046);
    ASSERT_EQ(got.size(), 4u) << "block " << block;
    EXPECT_EQ(got[0], line.substr(0, 2046));
    EXPECT_EQ(got[1], line.substr(2046, 2046));
    EXPECT_EQ(got[2], line.substr(4092) + "\n");  // 908 characters and LF
    EXPECT_EQ(got[2].size(), 909u);
    EXPECT_EQ(got[3], "next\n");
  }
}

TEST(TextReader, LineEndAfterAFullPieceIsAPieceOfItsOwn) {
  ScratchDir scratch;
  const std::string full(2046, 'x');
  const std::string short_one(2045, 'y');
  for (size_t block : kBlockSizes) {
    // The 2046 characters fill the piece, which leaves CR LF to be read as a piece holding just a
    // line feed.
    EXPECT_EQ(pieces(full + "\r\nz\n", block, 2046),
              (std::vector<std::string>{full, "\n", "z\n"}))
        << "block " << block;
    // One character fewer leaves room for the line feed: 2045 and LF make exactly 2046.
    EXPECT_EQ(pieces(short_one + "\r\n", block, 2046),
              std::vector<std::string>{short_one + "\n"})
        << "block " << block;
    EXPECT_EQ(pieces(full + "\r", block, 2046),
              (std::vector<std::string>{full, "\r"}))
        << "block " << block;
  }
}

TEST(TextReader, WholeLinesLongerThanTheBlock) {
  ScratchDir scratch;
  const std::string a(100, 'a');
  const std::string b(37, 'b');
  // The first line takes 102 bytes with its CR LF, so the buffer grows from 16 to 128 before the
  // line is handed out.
  EXPECT_EQ(pieces(a + "\r\n" + b + "\r\n" + a, 16, TextReader::kWholeLine),
            (std::vector<std::string>{a + "\n", b + "\n", a}));
}

TEST(TextReader, OpenResolvesCaseAndReportsMissingFiles) {
  ScratchDir scratch;
  write_file("Vorn.Log", "one\r\n");
  TextReader reader;
  EXPECT_FALSE(reader.open("absent.log"));
  ASSERT_TRUE(reader.open("VORN.LOG"));
  std::string_view piece;
  ASSERT_TRUE(reader.read_line(&piece, 2046));
  EXPECT_EQ(piece, "one\n");
  // The first block came up short and set at_end_, which open() has to clear for the second
  // reading.
  EXPECT_FALSE(reader.read_line(&piece, 2046));
  // Reopening starts again from the beginning.
  ASSERT_TRUE(reader.open("vorn.log"));
  ASSERT_TRUE(reader.read_line(&piece, 2046));
  EXPECT_EQ(piece, "one\n");
}

// What DOS text mode and fgets with a buffer of max_len + 1 make of `raw`,
// each piece cut at its first NUL.
std::vector<std::string> reference_pieces(const std::string& raw,
                                          size_t max_len) {
  std::string data;
  for (size_t i = 0; i < raw.size() && raw[i] != '\x1a'; ++i) {
    // Looks only at the next raw byte: of CR CR LF the first CR stays, and so does a CR right
    // before a Ctrl-Z.
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    data += raw[i];
  }
  std::vector<std::string> pieces;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t len = 0;
    while (pos + len < data.size() && len < max_len) {
      // len counts the line feed before the loop stops, so the line feed belongs to the piece it
      // ends.
      if (data[pos + len++] == '\n') break;
    }
    std::string piece = data.substr(pos, len);
    pieces.push_back(piece.substr(0, piece.find('\0')));
    // Moves on by the uncut length: "a", NUL, "b", LF gives just "a" when read whole, but "a" and
    // "b\n" with max_len 2.
    pos += len;
  }
  return pieces;
}

std::vector<std::string> read_pieces(size_t block, size_t max_len) {
  TextReader reader(block);
  EXPECT_TRUE(reader.open("T.TXT"));
  std::vector<std::string> pieces;
  std::string_view piece;
  while (reader.read_text(&piece, max_len)) pieces.emplace_back(piece);
  return pieces;
}

// Random texts of line feeds, carriage returns, NULs and the odd Ctrl-Z,
// read through blocks of every size, against the plain definition.
TEST(TextReader, PiecesMatchTextModeFgets) {
  testing::ScratchDir dir;
  // A fixed start value gives the same texts on every run, so a failing round can be repeated.
  uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after short periods, so the upper 31 are used.
    return static_cast<uint32_t>(state >> 33);
  };
  // CR and LF stand here twice, which makes CR LF pairs, doubled CRs and empty lines frequent.
  const char alphabet[] = {'a', 'b', ' ', '\n', '\r', '\r', '\0', '\n'};
  for (int round = 0; round < 300; ++round) {
    std::string raw;
    const size_t length = next() % 200;
    for (size_t i = 0; i < length; ++i) {
      // Ctrl-Z is kept rare because it hides all that follows it.
      raw += next() % 400 == 0 ? '\x1a' : alphabet[next() % 8];
    }
    testing::write_file("T.TXT", raw);
    for (size_t max_len : {size_t{1}, size_t{2}, size_t{5}, size_t{2046},
                           TextReader::kWholeLine}) {
      const std::vector<std::string> expected = reference_pieces(raw, max_len);
      // Blocks this small against texts of up to 199 bytes put refills in the middle of lines and
      // of CR LF pairs.
      for (size_t block : {1, 2, 3, 8, 64}) {
        ASSERT_EQ(read_pieces(block, max_len), expected)
            << "round " << round << " max_len " << max_len << " block "
            << block;
      }
    }
  }
}

TEST(TextReader, LongLineInPieces) {
  testing::ScratchDir dir;
  std::string line(5000, 'x');
  // Index 2045 is the last place in the first piece, where the CR must not be taken for half of a
  // line end.
  line[2045] = '\r';  // a lone CR stays
  testing::write_file("T.TXT", line + "\r\nnext\r\n");
  const std::vector<std::string> pieces = read_pieces(1024, 2046);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].size(), 2046u);
  EXPECT_EQ(pieces[0].back(), '\r');
  EXPECT_EQ(pieces[1].size(), 2046u);
  // 5000 less two pieces of 2046 leaves 908.
  EXPECT_EQ(pieces[2], std::string(908, 'x') + "\n");
  EXPECT_EQ(pieces[3], "next\n");
  // 5000 characters and the LF; the CR before it is gone.
  EXPECT_EQ(read_pieces(1024, TextReader::kWholeLine)[0].size(), 5001u);
}

}  // namespace
}  // namespace rendo
