// Reading one log file in chunks: every thread that may run (the calling
// one included) takes the next chunk, reads it from the file and tallies
// it (log_tally.h); the calling thread merges the tallies into the store in
// file order (log_merge.h). Console output, the store and the point of a
// full table are exactly those of reading piece by piece on one thread.
//
// A log is read from a given byte on (where a history counted it to), and
// chunk i holds the lines that begin at or after byte from + i *
// chunk_bytes and before byte from + (i + 1) * chunk_bytes, so that every
// thread finds where its chunk begins by itself. A line longer than the
// rest of its chunk is followed to its end by the chunk that holds its
// beginning; one that goes on and on is read on by the calling thread,
// piece by piece, so that the memory stays bounded whatever the log holds.
//
// Of a line longer than kLogPieceMax only the first piece is parsed: the
// pieces that continue it are no lines of their own, and count nothing but
// their bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "logread/log_merge.h"
#include "logread/log_parser.h"
#include "logread/log_tally.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text_mode.h"
#include "store/store.h"

namespace rendo {

// Up to this many threads the merging thread keeps up while tallying
// chunks of its own, and more chunks a thread are tallied ahead (measured
// on the busiest logs we have).
inline constexpr size_t kFewThreads = 4;

// How a log file is read.
struct LogReadPlan {
  int threads = 1;                    // the calling thread and threads - 1 more
  uint64_t chunk_bytes = 512 * 1024;  // at least 1
  // Tallied ahead at most; 0: three a thread for up to four threads, one
  // and a half a thread for more.
  size_t chunks = 0;
  // A chunk's last line may run on this far past the chunk before the
  // calling thread reads the rest of it piece by piece.
  uint64_t overrun = 1024 * 1024;
  size_t read_block = 64 * 1024;  // at least kLogPieceMax + 1
  // Each thread remembers at most about this many area tags and as many
  // addresses over its chunks before it starts afresh.
  size_t worker_keys = 16 * 1024;
  // The duplicate lists are added to on this many more threads, beside the
  // merge; with none by the merge itself.
  int dupe_threads = 0;
  // The scan of echomail lines; tests and fuzzing force each.
  ScanPath scan = ScanPath::kBest;
};

// Where the data of a log ended: at the end of the file (or a read error),
// or at a Ctrl-Z.
struct DataEnd {
  uint64_t at = 0;
  bool mark = false;  // a Ctrl-Z stands at `at`
};

// How reading a chunk ended.
struct ChunkEnd {
  bool last = false;  // the data ends in this chunk (end of file, Ctrl-Z)
  // Not last: where the pieces stopped when the chunk's last line ran on
  // too far, the rest being read from here (a piece boundary); UINT64_MAX
  // when complete. Last: where the data ends (UINT64_MAX in a chunk that
  // holds no line, after the chunk whose last line met the end).
  uint64_t stopped_at = UINT64_MAX;
  bool in_line = false;  // not last: stopped_at lies inside a line
  bool mark = false;     // last: a Ctrl-Z ends the data, at stopped_at

  bool stopped() const { return !last && stopped_at != UINT64_MAX; }
  DataEnd data() const { return DataEnd{stopped_at, mark}; }
};

// What of a piece the parser takes: nothing of one that continues a line.
inline std::string_view log_piece_text(const TextPiece& piece) {
  return piece.continued ? std::string_view() : piece.text;
}

// Reads the pieces of chunks through a block buffer of its own.
class ChunkReader {
 public:
  explicit ChunkReader(size_t block);

  // The pieces of chunk `index` of `chunk_bytes` from byte `from` on,
  // handed to piece(const TextPiece&) with their text cut at a NUL and
  // marked continued, as TextReader::read_text gives them; stops `overrun`
  // bytes past the chunk inside a line, and after a piece for which piece()
  // returns false. Each line is first offered raw to line(at, stop, end,
  // &more), which may take it and the lines after it that begin before
  // `stop`, as Tallier::echomail_lines does; the pieces are those of the
  // lines it does not take.
  template <class Piece, class Line>
  ChunkEnd read_chunk(const InputFile& file, uint64_t from, uint64_t index,
                      uint64_t chunk_bytes, uint64_t overrun, Piece&& piece,
                      Line&& line);
  // The pieces from byte `from` (a piece boundary, inside a line when
  // `in_line`) up to the first line that begins at or after `limit`, or the
  // end of the data.
  template <class Piece, class Line>
  ChunkEnd read_from(const InputFile& file, uint64_t from, bool in_line,
                     uint64_t limit, uint64_t overrun, Piece&& piece,
                     Line&& line);
  // The same, every line in pieces.
  template <class Piece>
  ChunkEnd read_from(const InputFile& file, uint64_t from, bool in_line,
                     uint64_t limit, uint64_t overrun, Piece&& piece) {
    return read_from(
        file, from, in_line, limit, overrun, piece,
        [](const char*, const char*, const char*, bool*) { return size_t{0}; });
  }

 private:
  // Hands the next piece, from *pos on, to piece() marked `continued`,
  // filling the buffer from *at as needed; *at, *pos and *line_end then tell
  // where it ended and whether it ended its line. True when the reading ends
  // with it, as *end says.
  template <class Piece>
  bool next_piece(const InputFile& file, uint64_t limit, uint64_t overrun,
                  bool continued, Piece& piece, uint64_t* at, size_t* pos,
                  bool* line_end, ChunkEnd* end);
  // Makes the buffer hold the data from file offset `at` on; false when no
  // byte is left there. Sets at_end_ when the data ends within the buffer.
  bool fill(const InputFile& file, uint64_t at);
  // Where the first line at or after `from` begins, if one does before
  // `before`; UINT64_MAX otherwise, also when the data ends first.
  uint64_t line_start(const InputFile& file, uint64_t from, uint64_t before,
                      bool* data_ends);
  // The data ends at the end of the buffer's data.
  ChunkEnd data_end() const {
    const uint64_t at = buffer_at_ + size_;
    return ChunkEnd{true, at, false, at < buffer_at_ + read_};
  }

  std::vector<char> buffer_;
  uint64_t buffer_at_ = 0;  // the file offset of buffer_[0]
  size_t size_ = 0;         // bytes of data in the buffer
  bool at_end_ = false;     // the data ends at buffer_[size_]
  size_t read_ = 0;         // bytes read into it: more when a Ctrl-Z ends it
  NulCutter nul_;
};

// The threads and buffers of reading logs, per `plan`.
class ChunkedLogReader {
 public:
  explicit ChunkedLogReader(const LogReadPlan& plan);
  ~ChunkedLogReader();
  ChunkedLogReader(const ChunkedLogReader&) = delete;
  ChunkedLogReader& operator=(const ChunkedLogReader&) = delete;

  // Reads the open file of `size` bytes (as its directory entry said) from
  // byte `from` to the end of its data with `parser`, whose day carries
  // over from the file before, handing every piece to `progress` and into
  // the store; returns where the data ended. The threads are stopped and
  // joined however this returns, a failure of the store included.
  DataEnd read(const InputFile& file, uint64_t from, uint64_t size,
               LogParser* parser, LogProgress* progress, Store& store,
               Console& console);

 private:
  LogReadPlan plan_;
};

template <class Piece, class Line>
ChunkEnd ChunkReader::read_chunk(const InputFile& file, uint64_t from,
                                 uint64_t index, uint64_t chunk_bytes,
                                 uint64_t overrun, Piece&& piece, Line&& line) {
  const uint64_t begin = from + index * chunk_bytes;
  const uint64_t limit = begin + chunk_bytes;
  uint64_t start = from;
  if (index > 0) {
    bool data_ends;
    start = line_start(file, begin, limit, &data_ends);
    // Data that ends before a line begins here ends in the last line of
    // the chunk before, whose reading tells where.
    if (start == UINT64_MAX) return ChunkEnd{data_ends};
  }
  return read_from(file, start, false, limit, overrun, piece, line);
}

template <class Piece, class Line>
ChunkEnd ChunkReader::read_from(const InputFile& file, uint64_t from,
                                bool in_line, uint64_t limit, uint64_t overrun,
                                Piece&& piece, Line&& line) {
  uint64_t at = from;  // the file offset of the next piece
  size_t pos = 0;
  if (!fill(file, at)) return data_end();
  ChunkEnd end;
  // The rest of a line longer than a piece is read piece by piece, never
  // offered to line(): a line begins only after a line feed.
  bool line_end = !in_line;
  while (!line_end) {
    if (next_piece(file, limit, overrun, true, piece, &at, &pos, &line_end,
                   &end)) {
      return end;
    }
  }
  for (;;) {
    bool line_more;
    // No line the callback takes after the first begins at `limit` or past.
    const uint64_t stop = limit > buffer_at_ ? limit - buffer_at_ : 0;
    if (const size_t n = line(buffer_.data() + pos,
                              buffer_.data() + std::min<uint64_t>(stop, size_),
                              buffer_.data() + size_, &line_more)) {
      pos += n;
      at = buffer_at_ + pos;
      if (at >= limit) return ChunkEnd{false};
      if (!line_more) return ChunkEnd{false, at};
      continue;
    }
    if (next_piece(file, limit, overrun, false, piece, &at, &pos, &line_end,
                   &end)) {
      return end;
    }
    while (!line_end) {
      if (next_piece(file, limit, overrun, true, piece, &at, &pos, &line_end,
                     &end)) {
        return end;
      }
    }
  }
}

template <class Piece>
inline bool ChunkReader::next_piece(const InputFile& file, uint64_t limit,
                                    uint64_t overrun, bool continued,
                                    Piece& piece, uint64_t* at, size_t* pos,
                                    bool* line_end, ChunkEnd* end) {
  TextPiece p;
  while (
      !next_text_piece(buffer_.data(), size_, pos, kLogPieceMax, at_end_, &p)) {
    if (at_end_ || !fill(file, *at)) {
      *end = data_end();
      return true;
    }
    *pos = 0;
  }
  *line_end = p.text.back() == '\n';
  *at = buffer_at_ + *pos;
  p.text = nul_.cut(buffer_.data(), size_, p.text);
  p.continued = continued;
  const bool more = piece(p);
  if (*at >= limit && *line_end) {
    *end = ChunkEnd{false};
    return true;
  }
  if (!more || (*at >= limit && *at - limit >= overrun)) {
    *end = ChunkEnd{false, *at, !*line_end};
    return true;
  }
  return false;
}

}  // namespace rendo
