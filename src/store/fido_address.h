// FidoNet addresses as today's tossers and mailers write them: CrashMail
// "1:234/7.0", binkd "1:234/7@fidonet", hpt "1:234/7". One link must be one
// address in the reports, whichever log named it.
#pragma once

#include <string_view>

namespace rendo {

// Whether `text` is, whole, an address zone:net/node[.point][@domain] (the
// numbers decimal, the domain a word).
bool is_fido_address(std::string_view text);

// The address as the reports name a link: without its domain, and without
// a point .0, which names the node itself. Always a prefix of `address`.
std::string_view link_address(std::string_view address);

}  // namespace rendo
