// Counting chunk tallies (log_tally.h) into the store, in file order. The
// merge leaves the store, the parser state and the console exactly as
// counting the chunk's lines one by one with parse_log_line would: new
// keys are added, and new days announced, in the order the lines first use
// them; progress lines, the unusual execute times and a full table's
// message come where the pieces that cause them stand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logread/log_dupes.h"
#include "logread/log_parser.h"
#include "logread/log_tally.h"
#include "platform/console.h"
#include "store/store.h"
#include "store/text_ids.h"

namespace rendo {

// The bytes_read count and, on a terminal, the progress line after every
// 351st piece; a file or a pipe gets none.
struct LogProgress {
  LogProgress(uint64_t size, Console& console) : size(size), console(console) {}
  uint64_t size;  // from the directory entry
  Console& console;
  // 64 bits, so that logs beyond 2 GiB still show sensible figures.
  int64_t bytes_read = 0;
  int pieces = 0;      // since the last progress line
  bool shown = false;  // a progress line of this file stands on the screen

  void piece(size_t bytes) {
    bytes_read += static_cast<int64_t>(bytes);
    if (++pieces >= 351) print();
  }
  void print();
  // At the end of the file: a progress line that was shown ends with the
  // final figure, not with the last 351st piece's.
  void finish() {
    if (shown && pieces > 0) print();
  }
};

// What a piece adds to bytes_read: its text, and the carriage return when
// text mode took one away before the line feed, so that the count ends at
// the file's size.
inline uint32_t log_piece_bytes(const TextPiece& piece) {
  return static_cast<uint32_t>(piece.text.size() + piece.cr_removed);
}

class TallyMerger {
 public:
  static constexpr uint32_t kNoTag = UINT32_MAX;

  // Merges into `store` with `parser`'s state (day, origin, run kind),
  // which it keeps up to date; tallies come from up to `workers` Talliers.
  // The duplicate lists are added to on `dupe_threads` threads of their
  // own, or at once with none.
  TallyMerger(int workers, int dupe_threads, LogParser* parser,
              LogProgress* progress, Store& store, Console& console);

  // Counts the chunk that `worker` tallied; chunks come in file order. A
  // full table ends the run at the piece that met it.
  void merge(const ChunkTally& tally, int worker);
  // Returns once the duplicate lists hold every chunk merged so far; before
  // the store is counted into otherwise, and at the end. A duplicate entry
  // that could not be had ends the run.
  void settle_dupes();

 private:
  struct WorkerKeys {
    TextList areas, nodes;                    // upper-cased tags; addresses
    std::vector<uint32_t> area_tags;          // in dupe_tags, or kNoTag
    std::vector<int> area_index, node_index;  // in the store, or -1
  };
  // Where the chunk before left the parser.
  struct Inherited {
    int day;
    int origin;
    int run_kind;
  };

  void merge_segment(const Segment& s, WorkerKeys& keys,
                     const Inherited& inherited, bool body);
  // Counts the chunk's pieces up to and including `piece` into the
  // progress, which prints its lines where they fall.
  void progress_to(uint64_t piece);
  int local_index();

  LogParser* parser_;
  LogProgress* progress_;
  Store& store_;
  Console& console_;
  std::vector<WorkerKeys> workers_;
  int local_index_ = -1;  // "local/unk", once found
  DupeAdder dupes_;
  DupeBatch dupe_batch_;  // a segment's additions, its room kept

  // The chunk being merged, and where progress_to stands in it.
  const ChunkTally* tally_ = nullptr;
  int64_t chunk_start_bytes_ = 0;  // bytes_read before the chunk
  uint64_t pieces_done_ = 0;
  uint64_t chunk_bytes_done_ = 0;  // what those pieces added to bytes_read
  // Store indices of the segment's slots, and the slots whose keys the
  // store may not hold yet.
  std::vector<int> areas_, nodes_, days_;
  std::vector<size_t> pending_areas_, pending_nodes_;
};

}  // namespace rendo
