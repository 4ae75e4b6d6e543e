// The areas file reader on any file, with one area already known from the
// log so that an empty file is not the end of the run.
#include "areas/areas_file.h"
#include "fuzz_util.h"
#include "platform/console.h"
#include "store/store.h"

namespace rendo::fuzz {

int areas(const uint8_t* data, size_t size) {
  write_file("AREAS.BBS", as_text(data, size));
  Console console;
  Store store;
  // Half of the inputs start from an empty area table.
  const bool known = size > 0 && (data[0] & 1) != 0;
  if (known) store.areas.add("FIDO.GENERAL");
  try {
    check(read_areas_files("AREAS.BBS", "VORN.LOG", store, console),
          "the file was not found");
  } catch (const ExitProgram& exit) {
    check(exit.status == 1,
          "the areas reader ended with a status other than 1");
    check(!known || store.areas.count() == kAreaCapacity,
          "the areas reader failed with areas in the table");
  }
  return 0;
}

}  // namespace rendo::fuzz

#ifdef RENDO_FUZZ_ENTRY
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rendo::fuzz::enter_private_dir();
  return 0;
}
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return rendo::fuzz::areas(data, size);
}
#endif
