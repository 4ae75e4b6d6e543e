// The logs of today's tossers and mailers: the first byte of the input
// chooses the format every line is read as (CrashMail's, hpt's or binkd's,
// as -e chooses), the next two the chunks; the rest is the log. It is read
// piece by piece and with the chunks, and both must leave the same status,
// console output and store.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "logread/log_chunks.h"
#include "testing/log_reading.h"

namespace rendo::fuzz {

namespace {

constexpr size_t kSetupBytes = 3;
constexpr size_t kMostLogBytes = 16 * 1024;
constexpr uint64_t kMostChunks = 128;

const LogFormat kFormats[] = {LogFormat::kCrashMail, LogFormat::kHpt,
                              LogFormat::kBinkd};

}  // namespace

int tosser_log(const uint8_t* data, size_t size) {
  uint8_t b[kSetupBytes] = {};
  std::copy(data, data + std::min(size, kSetupBytes), b);
  const size_t skip = std::min(size, kSetupBytes);
  const std::string_view log =
      as_text(data + skip, std::min(size - skip, kMostLogBytes));
  const LogFormat format = kFormats[b[0] % 3];
  LogReadPlan plan;
  plan.threads = 1 + (b[0] >> 2) % 4;
  plan.chunk_bytes = std::max<uint64_t>(1 + (b[1] | b[2] << 8) % 4096,
                                        log.size() / kMostChunks + 1);
  plan.overrun = (b[0] & 0x40) ? 0 : uint64_t{1} << 20;
  write_file("TOSSER.LOG", log);
  const std::vector<std::string> files = {"TOSSER.LOG"};
  const testing::LogReading alone = testing::read_log_files(
      files, nullptr, testing::StoreStart::kEmpty, {}, format);
  check(alone.opened, "a log written cannot be opened");
  check(alone.status == 0 || alone.status == 1,
        "the log reader ended with a status other than 0 or 1");
  const testing::LogReading split = testing::read_log_files(
      files, &plan, testing::StoreStart::kEmpty, {}, format);
  check(split.status == alone.status, "reading in chunks: another status");
  check(testing::first_difference(alone.console, split.console).empty(),
        "reading in chunks: another console");
  check(testing::first_difference(alone.store, split.store).empty(),
        "reading in chunks: another store");
  return 0;
}

}  // namespace rendo::fuzz

#ifdef RENDO_FUZZ_ENTRY
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rendo::fuzz::enter_private_dir();
  return 0;
}
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return rendo::fuzz::tosser_log(data, size);
}
#endif
