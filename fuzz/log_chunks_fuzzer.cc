// The chunked log reader against counting piece by piece: a log read both
// ways must give the same status, console output and store, whatever the
// plan. The first kPlanBytes bytes of the input choose the plan and how the
// run starts; the rest is the log, one file or two.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "logread/log_chunks.h"
#include "logread/log_event.h"
#include "testing/log_reading.h"

namespace rendo::fuzz {

namespace {

constexpr size_t kPlanBytes = 6;
// Longer logs teach little more than these and make a run slow.
constexpr size_t kMostLogBytes = 16 * 1024;
// With chunks of a byte or so a log of many chunks costs a thread hand-over
// and a read for each; longer logs get longer chunks.
constexpr uint64_t kMostChunks = 128;
// A progress line comes every 351 pieces, so a log of few lines never
// shows a piece counted wrongly; this many empty lines after the log
// bring a progress line that does.
constexpr size_t kTailLines = 351;

// Byte by byte (missing bytes are 0):
//   0: bits 0-1 threads - 1, bits 2-3 chunks ahead, bits 4-5 overrun (none,
//      small, large, small), bit 6 a seeded store (a nearly full table
//      seeds it too), bit 7 few worker keys
//   1-2: chunk bytes - 1, modulo 4096, low byte first; bits 4-5 of byte 2
//      the scan of echomail lines (the best this processor runs, scalar,
//      SSE2, AVX2: where one does not run, the best that does), bits 6-7
//      the threads that add duplicates
//   3: bits 0-6 the read block, kLogPieceMax + 1 + 31 bytes a step, or
//      0x7f the usual; bit 7 a tail of kTailLines empty lines to each file
//   4: bits 0-6 a small overrun, 13 bytes a step; bit 7 a nearly full table
//   5: bits 0-2 few worker keys - 1; bits 3-7 where a second file begins,
//      in 32nds of the log, 0 for none; modulo 3 the nearly full table
//      (areas, addresses, dates)
const char* const kStartNames[] = {"", ", seeded", ", areas nearly full",
                                   ", addresses nearly full",
                                   ", dates nearly full"};

struct Setup {
  LogReadPlan plan;
  testing::StoreStart start = testing::StoreStart::kEmpty;
  size_t split = 0;  // bytes of the log in the first file; 0: one file
  bool tail = false;
};

Setup setup_of(const uint8_t* data, size_t size, size_t log_size) {
  uint8_t b[kPlanBytes] = {};
  std::copy(data, data + std::min(size, kPlanBytes), b);
  Setup s;
  LogReadPlan& plan = s.plan;
  plan.threads = 1 + (b[0] & 3);
  plan.chunks = (b[0] >> 2) & 3;
  switch ((b[0] >> 4) & 3) {
    case 0:
      plan.overrun = 0;
      break;
    case 2:
      plan.overrun = uint64_t{1} << 20;
      break;
    default:
      plan.overrun = 13u * (b[4] & 0x7f);
      break;
  }
  if (b[4] & 0x80) {
    s.start = static_cast<testing::StoreStart>(
        static_cast<int>(testing::StoreStart::kAreasNearlyFull) + b[5] % 3);
  } else if (b[0] & 0x40) {
    s.start = testing::StoreStart::kSeeded;
  }
  if (b[0] & 0x80) plan.worker_keys = 1 + (b[5] & 7);
  plan.chunk_bytes = 1 + (b[1] | b[2] << 8) % 4096;
  plan.dupe_threads = b[2] >> 6;
  constexpr ScanPath kScans[] = {ScanPath::kBest, ScanPath::kScalar,
                                 ScanPath::kSse2, ScanPath::kAvx2};
  plan.scan = kScans[(b[2] >> 4) & 3];
  plan.chunk_bytes = std::max(plan.chunk_bytes, log_size / kMostChunks + 1);
  if ((b[3] & 0x7f) != 0x7f) plan.read_block = kLogPieceMax + 1 + 31u * b[3];
  s.tail = (b[3] & 0x80) != 0;
  s.split = log_size * (b[5] >> 3) / 32;
  return s;
}

}  // namespace

int log_chunks(const uint8_t* data, size_t size) {
  const size_t skip = std::min(size, kPlanBytes);
  const std::string_view log =
      as_text(data + skip, std::min(size - skip, kMostLogBytes));
  const Setup s = setup_of(data, size, log.size());
  const std::string tail(s.tail ? kTailLines : 0, '\n');
  std::vector<std::string> files;
  if (s.split > 0) {
    write_file("A.LOG", std::string(log.substr(0, s.split)) + tail);
    write_file("B.LOG", std::string(log.substr(s.split)) + tail);
    files = {"A.LOG", "B.LOG"};
  } else {
    write_file("VORN.LOG", std::string(log) + tail);
    files = {"VORN.LOG"};
  }
  const testing::LogReading alone =
      testing::read_log_files(files, nullptr, s.start);
  check(alone.opened, "a log written cannot be opened");
  const testing::LogReading split =
      testing::read_log_files(files, &s.plan, s.start);
  std::string what;
  if (split.status != alone.status) {
    what = "status " + std::to_string(alone.status) + " line by line, " +
           std::to_string(split.status) + " in chunks";
  } else if (std::string d =
                 testing::first_difference(alone.console, split.console);
             !d.empty()) {
    what = "console, " + d;
  } else if (std::string d =
                 testing::first_difference(alone.store, split.store);
             !d.empty()) {
    what = "store, " + d;
  }
  if (!what.empty()) {
    what = "reading in chunks differs (" + testing::describe(s.plan) +
           kStartNames[static_cast<int>(s.start)] +
           (s.split > 0 ? ", two files" : "") + (s.tail ? ", empty tail" : "") +
           "): " + what;
  }
  check(what.empty(), what.c_str());
  return 0;
}

}  // namespace rendo::fuzz

#ifdef RENDO_FUZZ_ENTRY
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rendo::fuzz::enter_private_dir();
  return 0;
}
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return rendo::fuzz::log_chunks(data, size);
}
#endif
