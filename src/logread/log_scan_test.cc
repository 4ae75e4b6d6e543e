// The search for a marker must find what a plain search finds.
#include "logread/log_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace rendo {
namespace {

// Texts of up to `most` - 1 pieces drawn from `pieces`, at random but the
// same on every run.
class RandomTexts {
 public:
  RandomTexts(std::vector<std::string> pieces, uint64_t seed, size_t most)
      : pieces_(std::move(pieces)), state_(seed), most_(most) {}
  std::string next() {
    std::string text;
    for (size_t n = step() % most_; n > 0; --n) {
      text += pieces_[step() % pieces_.size()];
    }
    return text;
  }

 private:
  uint64_t step() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return state_ >> 33;
  }
  std::vector<std::string> pieces_;
  uint64_t state_;
  size_t most_;
};

TEST(LogScanTest, MarkerFoundWhereFindFindsIt) {
  // Texts of a few letters, so that the markers stand in them often, in
  // part and whole, at every place and near every end.
  const std::string kMarkers[] = {" S=", ".PKT ", "; ", "(EMail=", "aa",
                                  "ab",  "aab",   "b",  "",        "ba a"};
  const std::string kLetters(" abS=.PKT;(EMail\x80\0", 18);
  std::vector<std::string> letters;
  for (char c : kLetters) letters.emplace_back(1, c);
  RandomTexts texts(letters, 12345, 40);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = texts.next();
    for (const std::string& marker : kMarkers) {
      ASSERT_EQ(find_marker(text, marker), std::string_view(text).find(marker))
          << "\"" << text << "\" for \"" << marker << "\"";
    }
  }
}

TEST(LogScanTest, PacketMarksFoundWhereFindFindsThem) {
  // Pieces of the markers, so that they stand in the texts often, in part
  // and whole, overlapping, at every place and near every end.
  RandomTexts texts({" ", "S", "D", "O", "=", " S=", ".PKT ", ".", "PKT", "x",
                     std::string(1, '\0')},
                    54321, 24);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = texts.next();
    const PacketMarks marks = find_packet_marks(text);
    const std::string_view view(text);
    ASSERT_EQ(marks.packet, view.find(".PKT ")) << "\"" << text << "\"";
    ASSERT_EQ(marks.size, view.find(" S=")) << "\"" << text << "\"";
    ASSERT_EQ(marks.dest, view.find(" D=")) << "\"" << text << "\"";
    ASSERT_EQ(marks.origin, view.find(" O=")) << "\"" << text << "\"";
  }
}

}  // namespace
}  // namespace rendo
