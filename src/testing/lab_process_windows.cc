// The lab's programs are Linux programs: Windows has none of them.
#include <stdexcept>

#include "testing/lab_process.h"

namespace rendo::testing {

namespace {

// Being noreturn lets functions with a result end in this call without a return statement.
[[noreturn]] void unsupported() {
  throw std::runtime_error("the FidoNet lab runs on POSIX only");
}

}  // namespace

// Returns empty paths instead of throwing, so a caller can find out that the programs are absent.
LabPrograms find_lab_programs() { return {}; }

int run_on_clock(const LabClock&, const std::string&,
                 const std::vector<std::string>&, const std::string&, int) {
  unsupported();
}

// Always throws, so no object is ever completed and the members below exist for the linker.
ClockedDaemon::ClockedDaemon(const LabClock&, const std::string&,
                             const std::vector<std::string>&,
                             const std::string&) {
  unsupported();
}
ClockedDaemon::~ClockedDaemon() {}
bool ClockedDaemon::running() { return false; }
void ClockedDaemon::stop() {}

int free_loopback_port() { unsupported(); }

void set_modification_time(const std::string&, int64_t) { unsupported(); }

void pause_briefly(int) {}

}  // namespace rendo::testing
