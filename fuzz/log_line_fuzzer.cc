// The log line parser on the lines of the input, one parser and one store
// for all of them, handed over as the log reader does: the first piece of
// each line, of at most kLogPieceMax characters, ending at its first NUL
// byte.
#include <algorithm>

#include "fuzz_util.h"
#include "logread/log_parser.h"
#include "logread/log_reader.h"
#include "platform/console.h"
#include "store/store.h"

namespace rendo::fuzz {

int log_line(const uint8_t* data, size_t size) {
  std::string_view text = as_text(data, size);
  Console console;
  Store store;
  LogParser parser;
  try {
    while (!text.empty()) {
      size_t end = text.find('\n');
      end = end == std::string_view::npos ? text.size() : end + 1;
      std::string_view piece = text.substr(0, std::min(end, kLogPieceMax));
      text.remove_prefix(end);
      piece = piece.substr(0, piece.find('\0'));
      parse_log_line(piece, &parser, store, console);
    }
  } catch (const ExitProgram& exit) {
    // Only a full table may end the run.
    check(exit.status == 1, "the parser ended with a status other than 1");
  }
  check(parser.run_kind >= 0 && parser.run_kind <= 3, "run kind out of range");
  return 0;
}

}  // namespace rendo::fuzz

#ifdef RENDO_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return rendo::fuzz::log_line(data, size);
}
#endif
