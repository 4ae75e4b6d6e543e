// The history reader on any file, then the writer on what it read, and the
// reader again on the written block.
#include "fuzz_util.h"
#include "history/history_reader.h"
#include "history/history_writer.h"
#include "platform/console.h"
#include "store/store.h"

namespace rendo::fuzz {

int history(const uint8_t* data, size_t size) {
  write_file("FUZZ.DAT", as_text(data, size));
  Console console;
  Store store;
  try {
    read_history_file(store, "FUZZ.DAT", console);
  } catch (const ExitProgram& exit) {
    // Only a full table may stop the reading.
    check(exit.status == 1, "history reader ended with a status other than 1");
    return 0;
  }
  normalise_dates(store);
  const std::string block = format_history_block(store, LocalTime{1994, 1, 2});

  // A block the program wrote must read back, into no more entries than it
  // came from (keys holding a comma come back shorter, never longer).
  write_file("AGAIN.DAT", block);
  Console again_console;
  Store again;
  try {
    read_history_file(again, "AGAIN.DAT", again_console);
  } catch (const ExitProgram&) {
    check(false, "a written history block did not read back");
  }
  check(again.dates.count() <= store.dates.count() &&
            again.nodes.count() <= store.nodes.count() &&
            again.areas.count() <= store.areas.count(),
        "a written history block read back into more entries");
  return 0;
}

}  // namespace rendo::fuzz

#ifdef RENDO_FUZZ_ENTRY
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rendo::fuzz::enter_private_dir();
  return 0;
}
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return rendo::fuzz::history(data, size);
}
#endif
