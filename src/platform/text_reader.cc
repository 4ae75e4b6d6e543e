/*
 * Refills the block that the inline readers cut pieces from. read_piece calls fill when the unread
 * bytes, begin_ to end_, hold no complete piece. buffer_at_ ties those bytes to file offsets.
 */
#include "platform/text_reader.h"

#include <cstring>
#include <new>

namespace rendo {

TextReader::TextReader(size_t block_size) : buffer_(block_size) {}

std::unique_ptr<TextReader> TextReader::create(size_t block_size) {
  try {
    return std::make_unique<TextReader>(block_size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool TextReader::open(std::string_view path, uint64_t from) {
  at_end_ = false;
  begin_ = end_ = 0;
  buffer_at_ = from;
  in_line_ = false;
  nul_.reset();
  if (!file_.open(path)) return false;
  if (from > 0) file_.seek(from);
  return true;
}

bool TextReader::fill() {
  if (at_end_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    buffer_at_ += begin_;
    begin_ = 0;
  }
  nul_.reset();
  // Still full after the slide, one unfinished piece takes the whole block, so 256 KiB becomes
  // 512.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  const size_t want = buffer_.size() - end_;
  const size_t n = file_.read(buffer_.data() + end_, want);
  const size_t data = text_data_end(buffer_.data() + end_, n);
  end_ += data;
  // A short read, or text that ends before the bytes read, makes this the last fill.
  if (n < want || data < n) at_end_ = true;
  return data > 0;
}

}  // namespace rendo
