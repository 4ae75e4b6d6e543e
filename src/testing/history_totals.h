// What a history database adds up to, as text that compares line by line,
// for the tests that count the same logs in different runs: every day,
// address and area that its complete blocks hold, summed as a reading of
// it sums them, one a line and sorted, so that the same figures in other
// blocks or another order compare equal. Uses no test framework.
#pragma once

#include <string>

namespace rendo::testing {

// Every figure of the history `path`.
std::string history_totals(const std::string& path);

// Only the figures that do not hang on what the lines of a log before a
// place in it left for the lines after it, beyond the day: the packet
// origin that echomail and netmail count for (so, of each address, its
// packets alone, and the echomail of all addresses together) and the kind
// of run an End line's seconds add to.
std::string history_totals_without_origins(const std::string& path);

}  // namespace rendo::testing
