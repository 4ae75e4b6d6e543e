// Text files read in large blocks, in DOS text mode (platform/text_mode.h).
// Lines are handed out as views into the block buffer, without copying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/text_mode.h"

namespace rendo {

class TextReader {
 public:
  static constexpr size_t kWholeLine = rendo::kWholeLine;
  static constexpr size_t kDefaultBlock = 256 * 1024;

  // Throws std::bad_alloc when the block cannot be had.
  explicit TextReader(size_t block_size = kDefaultBlock);
  // The same, or nullptr when the memory cannot be had: the callers end the
  // run, each with a message of its own.
  static std::unique_ptr<TextReader> create(size_t block_size = kDefaultBlock);

  // Opens the (case-resolved) path to read from byte `from` on; false when
  // it cannot be opened.
  bool open(std::string_view path, uint64_t from = 0);
  void close() { file_.close(); }

  // The next piece of the current line: its text up to and including the
  // line feed, at most `max_len` characters (as fgets with a buffer of
  // max_len + 1). A longer line comes as several pieces, all but the first
  // marked continued; kWholeLine never splits, and the buffer grows to hold
  // the line (std::bad_alloc when it cannot). False at the end of the data;
  // a read error counts as the end. The view stays valid until the next
  // call.
  bool read_piece(TextPiece* piece, size_t max_len);
  bool read_line(std::string_view* line, size_t max_len);

  // As read_piece, but the text ends before the piece's first NUL byte, if
  // it holds one: the program's readers take each line as a C string.
  bool read_text(TextPiece* piece, size_t max_len);
  bool read_text(std::string_view* text, size_t max_len);

  // The file offset of the next piece: after a piece, where it ended.
  uint64_t offset() const { return buffer_at_ + begin_; }

 private:
  bool fill();  // false when no more data can come

  InputFile file_;
  bool at_end_ = false;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  uint64_t buffer_at_ = 0;  // the file offset of buffer_[0]
  bool in_line_ = false;    // the last piece did not end its line
  NulCutter nul_;
};

// Inline: these run once per line of every input.
inline bool TextReader::read_piece(TextPiece* piece, size_t max_len) {
  while (!next_text_piece(buffer_.data(), end_, &begin_, max_len, at_end_,
                          piece)) {
    if (!fill() && begin_ == end_) return false;
  }
  piece->continued = in_line_;
  in_line_ = piece->text.back() != '\n';
  return true;
}

inline bool TextReader::read_line(std::string_view* line, size_t max_len) {
  TextPiece piece;
  if (!read_piece(&piece, max_len)) return false;
  *line = piece.text;
  return true;
}

inline bool TextReader::read_text(TextPiece* piece, size_t max_len) {
  if (!read_piece(piece, max_len)) return false;
  piece->text = nul_.cut(buffer_.data(), end_, piece->text);
  return true;
}

inline bool TextReader::read_text(std::string_view* text, size_t max_len) {
  TextPiece piece;
  if (!read_text(&piece, max_len)) return false;
  *text = piece.text;
  return true;
}

}  // namespace rendo
