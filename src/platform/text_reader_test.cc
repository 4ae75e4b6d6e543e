#include "platform/text_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/test_env.h"

namespace rendo {
namespace {

// What DOS text mode and fgets with a buffer of max_len + 1 make of `raw`,
// each piece cut at its first NUL.
std::vector<std::string> reference_pieces(const std::string& raw,
                                          size_t max_len) {
  std::string data;
  for (size_t i = 0; i < raw.size() && raw[i] != '\x1a'; ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    data += raw[i];
  }
  std::vector<std::string> pieces;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t len = 0;
    while (pos + len < data.size() && len < max_len) {
      if (data[pos + len++] == '\n') break;
    }
    std::string piece = data.substr(pos, len);
    pieces.push_back(piece.substr(0, piece.find('\0')));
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
TEST(TextReaderTest, PiecesMatchTextModeFgets) {
  testing::ScratchDir dir;
  uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  const char alphabet[] = {'a', 'b', ' ', '\n', '\r', '\r', '\0', '\n'};
  for (int round = 0; round < 300; ++round) {
    std::string raw;
    const size_t length = next() % 200;
    for (size_t i = 0; i < length; ++i) {
      raw += next() % 400 == 0 ? '\x1a' : alphabet[next() % 8];
    }
    testing::write_file("T.TXT", raw);
    for (size_t max_len : {size_t{1}, size_t{2}, size_t{5}, size_t{2046},
                           TextReader::kWholeLine}) {
      const std::vector<std::string> expected = reference_pieces(raw, max_len);
      for (size_t block : {1, 2, 3, 8, 64}) {
        ASSERT_EQ(read_pieces(block, max_len), expected)
            << "round " << round << " max_len " << max_len << " block "
            << block;
      }
    }
  }
}

TEST(TextReaderTest, LongLineInPieces) {
  testing::ScratchDir dir;
  std::string line(5000, 'x');
  line[2045] = '\r';  // a lone CR stays
  testing::write_file("T.TXT", line + "\r\nnext\r\n");
  const std::vector<std::string> pieces = read_pieces(1024, 2046);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].size(), 2046u);
  EXPECT_EQ(pieces[0].back(), '\r');
  EXPECT_EQ(pieces[1].size(), 2046u);
  EXPECT_EQ(pieces[2], std::string(908, 'x') + "\n");
  EXPECT_EQ(pieces[3], "next\n");
  EXPECT_EQ(read_pieces(1024, TextReader::kWholeLine)[0].size(), 5001u);
}

}  // namespace
}  // namespace rendo
