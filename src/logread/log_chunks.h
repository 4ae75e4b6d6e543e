// Reading one log file with worker threads: a reader thread cuts the file
// into chunks where pieces end, workers decode the chunks ahead, the
// calling thread counts them into the store in file order, and one more
// thread adds their duplicates to the lists, also in file order. Console
// output, the store and the point of a full table are exactly those of
// reading piece by piece on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "logread/log_parser.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text_mode.h"
#include "store/store.h"

namespace rendo {

// Lines are handed to the parser in pieces of at most this many characters.
inline constexpr size_t kLogPieceMax = 2046;

// How a log file is read.
struct LogReadPlan {
  int workers = 0;  // decoding threads; 0 reads on the calling thread alone
  // Small chunks keep the memory low; each costs a few hand-overs between
  // the threads.
  size_t chunk_bytes = 64 * 1024;  // at least kLogPieceMax + 2
  size_t chunks = 0;               // in flight at most; 0: twice the workers
  // A worker decodes at most this many pieces of a chunk (a chunk of the
  // usual lines holds about 1300); the rest of a chunk of unusually short
  // lines is read on the calling thread. Bounds the memory that a chunk's
  // decoded pieces take.
  size_t chunk_pieces = 4 * 1024;
  // A worker remembers at most about this many area tags and as many
  // addresses before it starts afresh, so that a log of endless distinct
  // texts cannot make it grow without bound.
  size_t worker_keys = 16 * 1024;
  // Duplicates go to their lists on a thread of their own, not on the
  // thread that counts the lines.
  bool dupe_thread = true;
};

// The bytes_read count and the progress line after every 351st piece.
struct LogProgress {
  LogProgress(uint64_t size, Console& console) : size(size), console(console) {}
  uint64_t size;  // from the directory entry
  Console& console;
  // 64 bits, so that logs beyond 2 GiB still show sensible figures.
  int64_t bytes_read = 0;
  int pieces = 0;  // since the last progress line

  // `bytes`: the piece's text plus 1 for the carriage return that text
  // mode took away.
  void piece(size_t bytes) {
    bytes_read += static_cast<int64_t>(bytes);
    if (++pieces >= 351) print();
  }
  void print();
};

// What a piece adds to bytes_read: its text and the carriage return that
// text mode took away.
inline size_t log_piece_bytes(const TextPiece& piece) {
  return piece.text.size() + 1;
}

// The pieces TextReader::read_text gives, cut from a block of a log's
// data that begins where a piece begins and ends either where the data
// ends or where a piece ends without a line feed just after it.
class BlockPieces {
 public:
  BlockPieces(char* data, size_t size) : data_(data), size_(size) {}
  bool next(TextPiece* piece) {
    if (!next_text_piece(data_, size_, &pos_, kLogPieceMax, true, piece)) {
      return false;
    }
    piece->text = nul_.cut(data_, size_, piece->text);
    return true;
  }
  size_t position() const { return pos_; }  // where the next piece begins

 private:
  char* data_;
  size_t size_;
  size_t pos_ = 0;
  NulCutter nul_;
};

class ChunkPipeline;

// The buffers and threads of one file's reading, per `plan` (workers > 0).
class ChunkedLogReader {
 public:
  // Takes all its memory here; throws std::bad_alloc when it cannot.
  explicit ChunkedLogReader(const LogReadPlan& plan);
  ~ChunkedLogReader();
  ChunkedLogReader(const ChunkedLogReader&) = delete;
  ChunkedLogReader& operator=(const ChunkedLogReader&) = delete;

  // Reads the open file to the end of its data, handing every piece to
  // `progress` and into the store. When the threads cannot be started the
  // file is read on this thread alone. The threads are stopped and joined
  // however this returns, a failure of the store included.
  void read(InputFile& file, LogParser* parser, LogProgress* progress,
            Store& store, Console& console);

 private:
  std::unique_ptr<ChunkPipeline> pipeline_;
};

}  // namespace rendo
