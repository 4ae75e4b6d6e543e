// Filling a store by hand, as the readers do, for tests that need a store
// in a given state.
#pragma once

#include <string_view>

#include "store/store.h"

namespace rendo::testing {

// Finds the entry or adds it and returns it; a table without room fails
// the test. A date's text is cut as the date table cuts it.
AreaStats& find_or_add_area(Store& store, std::string_view tag);
NodeStats& find_or_add_node(Store& store, std::string_view address);
DateStats& find_or_add_date(Store& store, std::string_view date);

}  // namespace rendo::testing
