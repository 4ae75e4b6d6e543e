// Appending the store to the history database, so that a later run can
// report on days whose logs are gone. One run appends one block: an empty
// line, a header record (type 0, version 2), then one record per date
// (type 1), address (type 2) and area (type 3), in table order, the log
// records of the ledger (type 4), and the end record "9".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "store/store.h"

namespace rendo {

// The whole block for `store`, dated `today`, with text-mode line ends.
std::string format_history_block(const Store& store, const LocalTime& today);

// This run's block in the history file while the run's outcome is open.
// A run that fails keeps its logs, and they will be read again: the block
// that counts them must go, or every figure counts twice. So the file
// stays open and locked from the append until keep() or take_back(), and
// an interrupt in between takes the block back too.
class PendingBlock {
 public:
  PendingBlock() = default;
  // An outcome never given: the block is taken back without a message
  // (no log was deleted yet).
  ~PendingBlock();
  PendingBlock(const PendingBlock&) = delete;
  PendingBlock& operator=(const PendingBlock&) = delete;

  // Appends `block` in one write to the history file `name` (created when
  // missing) under an exclusive lock and has it on disk, with the messages
  // of write_history; a last block there that was cut short is cut off
  // first, saying so. A block that arrived completely in a regular file is
  // then held; a device or a pipe is closed at once, as nothing can be
  // taken back from it. False when the block could not be stored.
  bool append(std::string_view name, std::string_view block, Console& console);
  bool held() const { return file_.is_open(); }
  // The run went through: the block stays and the lock goes. False, after
  // "error writing", when the file reports an error as it is closed.
  bool keep(Console& console);
  // The run failed: the file is cut back to its length before the block
  // (a file this run made to 0: it stays), saying so on a line of its own;
  // "error writing" when the cut fails.
  void take_back(Console& console);

 private:
  // Lets the file and its lock go, an interrupt no longer cutting it; says
  // "error writing" unless `ok` and the close went well. Returns that.
  bool release(bool ok, Console& console);
  // A last block that a run which died cut short goes, so that the file
  // does not keep it for ever; base_ then ends before it.
  void cut_block_cut_short(std::string_view name, Console& console);

  AppendFile file_;
  uint64_t base_ = 0;  // the length to cut back to: the file before the block
  InterruptCut cut_on_interrupt_;
  std::string shown_;  // the name as messages show it
};

// Appends the block of `store` to the history file `name` (see
// PendingBlock::append). Returns false when the block could not be stored
// completely (the file cannot be opened, another writer holds it, or a
// write fails); the caller must then keep the logs, which are the only copy
// of their statistics. A block stored is held in `pending` until the run's
// outcome is known, or kept at once without one.
bool write_history(const Store& store, std::string_view name, Console& console,
                   PendingBlock* pending = nullptr);

// True, after saying so, when `name` is one of the files this run read
// history from (`read`): a block appended there would repeat what was read
// from it, and every figure would count twice.
bool history_was_read(std::string_view name,
                      const std::vector<FileIdentity>& read, Console& console);

}  // namespace rendo
