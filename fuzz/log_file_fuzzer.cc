// The log reader on a whole log file: text mode, pieces, progress lines and
// the grammar, as a run reads it.
#include "fuzz_util.h"
#include "logread/log_reader.h"
#include "options/options.h"
#include "platform/console.h"
#include "store/store.h"

namespace rendo::fuzz {

int log_file(const uint8_t* data, size_t size) {
  write_file("VORN.LOG", as_text(data, size));
  Options options;
  Console console;
  Store store;
  LogsRead logs_read;
  try {
    read_logs(options, -1, store, console, &logs_read);
  } catch (const ExitProgram& exit) {
    check(exit.status == 1, "the log reader ended with a status other than 1");
    return 0;
  }
  check(logs_read.paths.size() == 1, "the log read is not remembered for -k");
  normalise_dates(store);
  return 0;
}

}  // namespace rendo::fuzz

#ifdef RENDO_FUZZ_ENTRY
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rendo::fuzz::enter_private_dir();
  return 0;
}
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return rendo::fuzz::log_file(data, size);
}
#endif
