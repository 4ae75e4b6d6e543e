// Text-mode input in large blocks: a CR LF pair reads as LF, a Ctrl-Z byte
// ends the data, every other byte (a lone CR too) passes unchanged. Lines are
// handed out as views into the block buffer, without copying.
#pragma once

#include <cstddef>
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

 private:
  bool fill();  // false when no more data can come

  int fd_ = -1;
  bool at_end_ = false;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
};

}  // namespace rendo
