/*
 * Picks the widest echomail scan that the build and processor can run, and runs one line through a
 * chosen scan for comparison. A requested path is first resolved to one that runs, and that choice
 * selects the window type the shared scan template is built with.
 */
#include "logread/echomail_scan.h"

#include "platform/processors.h"

namespace rendo {

bool scan_path_runs(ScanPath path) {
  switch (path) {
    case ScanPath::kBest:
    case ScanPath::kScalar:
      return true;
    case ScanPath::kSse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case ScanPath::kAvx2:
      return RENDO_SCAN_AVX2 && processor_has_avx2();
  }
  // Reached only by a value that is none of the enumerators.
  return false;
}

ScanPath resolve_scan_path(ScanPath path) {
  // kBest counts as running, so without the first test it would be returned unresolved.
  if (path != ScanPath::kBest && scan_path_runs(path)) return path;
  // Widest first: without AVX2, kBest gives kSse2 where that is built in, else kScalar.
  for (ScanPath p : {ScanPath::kAvx2, ScanPath::kSse2}) {
    if (scan_path_runs(p)) return p;
  }
  return ScanPath::kScalar;
}

namespace {

struct HashTold {
  int* count;
  uint32_t* last;
  void operator()(uint32_t hash) const {
    // Adds to the caller's count, which must start initialised; a scan that gives up after telling
    // the hash leads to a second telling.
    ++*count;
    *last = hash;
  }
};

#if RENDO_SCAN_AVX2
// Holds AVX2 instructions whatever the rest of the build targets, so call it only once
// resolve_scan_path has returned kAvx2.
[[gnu::target("avx2,bmi,bmi2")]] bool scan_avx2(const char* at, const char* end,
                                                EchomailScan* out,
                                                HashTold told) {
  return scan_vorn_echomail_with<echomail_scan::Avx2Window>(at, end, out, told);
}
#endif

}  // namespace

bool scan_vorn_echomail_by(ScanPath path, const char* at, const char* end,
                           EchomailScan* out, int* hashes_told,
                           uint32_t* last_hash) {
  const HashTold told{hashes_told, last_hash};
  switch (resolve_scan_path(path)) {
#if RENDO_SCAN_AVX2
    case ScanPath::kAvx2:
      return scan_avx2(at, end, out, told);
#endif
#if defined(__SSE2__)
    case ScanPath::kSse2:
      return scan_vorn_echomail_with<echomail_scan::Sse2Window>(at, end, out,
                                                                told);
#endif
    default:
      return scan_vorn_echomail_with<echomail_scan::NoWindow>(at, end, out,
                                                              told);
  }
}

const char* scan_path_name(ScanPath path) {
  switch (path) {
    case ScanPath::kBest:
      return "best";
    case ScanPath::kScalar:
      return "scalar";
    case ScanPath::kSse2:
      return "sse2";
    case ScanPath::kAvx2:
      return "avx2";
  }
  return "?";
}

}  // namespace rendo
