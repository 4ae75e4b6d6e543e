#include "platform/text_reader.h"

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
    EXPECT_EQ(pieces(full + "\r\nz\n", block, 2046),
              (std::vector<std::string>{full, "\n", "z\n"}))
        << "block " << block;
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
  EXPECT_FALSE(reader.read_line(&piece, 2046));
  // Reopening starts again from the beginning.
  ASSERT_TRUE(reader.open("vorn.log"));
  ASSERT_TRUE(reader.read_line(&piece, 2046));
  EXPECT_EQ(piece, "one\n");
}

}  // namespace
}  // namespace rendo
