// The command-line parser on any argument list: the input's NUL bytes
// separate the arguments (as no argument can hold one).
#include "driver/command_line.h"
#include "fuzz_util.h"
#include "platform/console.h"

namespace rendo::fuzz {

int command_line(const uint8_t* data, size_t size) {
  std::vector<std::string> args = {"rendo"};
  std::string_view text = as_text(data, size);
  while (!text.empty()) {
    size_t nul = text.find('\0');
    if (nul == std::string_view::npos) nul = text.size();
    args.emplace_back(text.substr(0, nul));
    text.remove_prefix(nul < text.size() ? nul + 1 : nul);
  }
  Options options;
  Console console;
  try {
    parse_command_line(args, &options, console);
  } catch (const ExitProgram& exit) {
    check(exit.status == 0 || exit.status == 1,
          "the command line ended with a status other than 0 or 1");
    return 0;
  }
  check(options.title.size() <= kTitleMax, "title longer than its field");
  check(options.from_name.size() <= kNameFieldMax &&
            options.to_name.size() <= kNameFieldMax,
        "a name longer than its field");
  return 0;
}

}  // namespace rendo::fuzz

#ifdef RENDO_FUZZ_ENTRY
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rendo::fuzz::enter_private_dir();
  // A log for the first argument to find.
  rendo::fuzz::write_file("VORN.LOG", "");
  return 0;
}
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return rendo::fuzz::command_line(data, size);
}
#endif
