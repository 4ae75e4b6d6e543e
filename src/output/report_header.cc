#include "output/report_header.h"

namespace rendo {

std::string system_address(size_t count,
                           const std::function<AddressBytes(size_t)>& entry) {
  std::string address;
  uint64_t most = 0;
  for (size_t i = 0; i < count; ++i) {
    const AddressBytes e = entry(i);
    if (e.packet_bytes_to > most) {
      most = e.packet_bytes_to;
      address = std::string(e.address.substr(0, kSystemAddressMax));
    }
  }
  return address;
}

std::string report_header_title(std::string_view system_address) {
  return "EchoMail Processing Log of Activity for " +
         std::string(system_address);
}

std::string period_text(std::string_view first_date,
                        std::string_view last_date) {
  return "Period: " + std::string(first_date) + " to " + std::string(last_date);
}

}  // namespace rendo
