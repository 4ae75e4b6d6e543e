#include "platform/text_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace rendo {

namespace {
constexpr char kDosEndOfFile = 0x1A;
}

TextReader::TextReader(size_t block_size) : buffer_(block_size) {}

TextReader::~TextReader() { close(); }

bool TextReader::open(std::string_view path) {
  close();
  fd_ = ::open(resolve_path(path).c_str(), O_RDONLY | O_CLOEXEC);
  at_end_ = false;
  begin_ = end_ = 0;
  nul_known_ = false;
  return fd_ >= 0;
}

void TextReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TextReader::fill() {
  if (at_end_ || fd_ < 0) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  nul_known_ = false;
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    at_end_ = true;
    return false;
  }
  char* fresh = buffer_.data() + end_;
  if (void* eof = std::memchr(fresh, kDosEndOfFile, n)) {
    n = static_cast<char*>(eof) - fresh;
    at_end_ = true;
  }
  end_ += n;
  return n > 0 || !at_end_;
}

bool TextReader::read_line_slow(std::string_view* piece, size_t max_len) {
  for (;;) {
    char* base = buffer_.data();
    size_t avail = end_ - begin_;
    // A line feed further on than this cannot end the piece; not looking
    // for it keeps a line of many megabytes from being searched again for
    // every piece.
    size_t span = avail <= max_len ? avail : max_len + 1;
    void* found = std::memchr(base + begin_, '\n', span);
    if (found != nullptr) {
      size_t nl = static_cast<char*>(found) - base;
      bool crlf = nl > begin_ && base[nl - 1] == '\r';
      size_t text_len = nl - begin_ - (crlf ? 1 : 0);
      if (text_len >= max_len) {
        // Only the bytes before a final CR can be in this piece, and they
        // read unchanged.
        *piece = std::string_view(base + begin_, max_len);
        begin_ += max_len;
        return true;
      }
      if (crlf) base[nl - 1] = '\n';
      *piece = std::string_view(base + begin_, text_len + 1);
      begin_ = nl + 1;
      return true;
    }
    if (max_len != kWholeLine && avail > max_len) {
      *piece = std::string_view(base + begin_, max_len);
      begin_ += max_len;
      return true;
    }
    if (!fill()) {
      avail = end_ - begin_;
      if (avail == 0) return false;
      // The last line has no line feed.
      size_t len = max_len < avail ? max_len : avail;
      *piece = std::string_view(buffer_.data() + begin_, len);
      begin_ += len;
      return true;
    }
  }
}

void TextReader::find_nul(size_t from) {
  const void* nul = std::memchr(buffer_.data() + from, '\0', end_ - from);
  nul_ = nul != nullptr ? static_cast<const char*>(nul) - buffer_.data() : end_;
  nul_known_ = true;
}

}  // namespace rendo
