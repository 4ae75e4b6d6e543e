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
  return false;
}

ScanPath resolve_scan_path(ScanPath path) {
  if (path != ScanPath::kBest && scan_path_runs(path)) return path;
  for (ScanPath p : {ScanPath::kAvx2, ScanPath::kSse2}) {
    if (scan_path_runs(p)) return p;
  }
  return ScanPath::kScalar;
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
