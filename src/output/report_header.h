// What every output of a run is titled for: the system's own address, and
// the header line that names it (the reports' and the chart page's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace rendo {

inline constexpr size_t kSystemAddressMax = 63;

struct AddressBytes {
  std::string_view address;
  uint64_t packet_bytes_to = 0;  // of the packets addressed to it
};

// Of the `count` addresses that `entry(0)` to `entry(count - 1)` give, the
// first with the most packet bytes addressed to it (a later one only when
// strictly more), cut to kSystemAddressMax characters; empty when none had
// any.
std::string system_address(size_t count,
                           const std::function<AddressBytes(size_t)>& entry);

// "EchoMail Processing Log of Activity for <address>".
std::string report_header_title(std::string_view system_address);
// "Period: <first> to <last>", under every report's title.
std::string period_text(std::string_view first_date,
                        std::string_view last_date);

}  // namespace rendo
