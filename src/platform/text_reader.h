// Text-mode input in large blocks: a CR LF pair reads as LF, a Ctrl-Z byte
// ends the data, every other byte (a lone CR too) passes unchanged. Lines are
// handed out as views into the block buffer, without copying.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace rendo {

class TextReader {
 public:
  static constexpr size_t kWholeLine = static_cast<size_t>(-1);
  static constexpr size_t kDefaultBlock = 256 * 1024;

  explicit TextReader(size_t block_size = kDefaultBlock);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens the (case-resolved) path; false when it cannot be opened.
  bool open(std::string_view path);
  void close();

  // The next piece of the current line: its text up to and including the
  // line feed, at most `max_len` characters (as fgets with a buffer of
  // max_len + 1). A longer line comes as several pieces; kWholeLine never
  // splits. False at the end of the data; a read error counts as the end.
  // The view stays valid until the next call.
  bool read_line(std::string_view* piece, size_t max_len);

  // As read_line, but the view ends before the piece's first NUL byte, if
  // it holds one: the program's readers take each line as a C string.
  bool read_text(std::string_view* text, size_t max_len);

 private:
  bool fill();  // false when no more data can come
  bool read_line_slow(std::string_view* piece, size_t max_len);
  void find_nul(size_t from);

  int fd_ = -1;
  bool at_end_ = false;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  // When nul_known_, the first NUL byte in the buffer after the last piece
  // that held one (end_ when there is none): the data is searched for NULs
  // once, not line by line.
  size_t nul_ = 0;
  bool nul_known_ = false;
};

// Inline: these run once per line of every input.
inline bool TextReader::read_line(std::string_view* piece, size_t max_len) {
  // The common case: the whole line is in the buffer and fits the piece.
  char* from = buffer_.data() + begin_;
  const size_t avail = end_ - begin_;
  const size_t span = avail <= max_len ? avail : max_len + 1;
  if (void* found = std::memchr(from, '\n', span)) {
    // At most max_len bytes come before the line feed.
    const size_t len = static_cast<char*>(found) - from;
    if (len > 0 && from[len - 1] == '\r') {
      from[len - 1] = '\n';
      *piece = std::string_view(from, len);
      begin_ += len + 1;
      return true;
    }
    if (len < max_len) {
      *piece = std::string_view(from, len + 1);
      begin_ += len + 1;
      return true;
    }
  }
  return read_line_slow(piece, max_len);
}

inline bool TextReader::read_text(std::string_view* text, size_t max_len) {
  if (!read_line(text, max_len)) return false;
  const size_t from = text->data() - buffer_.data();
  if (!nul_known_ || nul_ < from) find_nul(from);
  if (nul_ < from + text->size()) {
    *text = std::string_view(text->data(), nul_ - from);
  }
  return true;
}

}  // namespace rendo
