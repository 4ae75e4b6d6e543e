#include "testing/store_fill.h"

#include <gtest/gtest.h>

namespace rendo::testing {

namespace {

template <class T>
auto& entry(T& table, std::string_view key) {
  const int i = table.find_or_add(key);
  // A test that fills a table past its capacity is wrong in itself.
  if (i < 0) {
    ADD_FAILURE() << table.full_message(key);
    std::abort();
  }
  return table[i];
}

}  // namespace

AreaStats& find_or_add_area(Store& store, std::string_view tag) {
  return entry(store.areas, tag);
}

NodeStats& find_or_add_node(Store& store, std::string_view address) {
  return entry(store.nodes, address);
}

DateStats& find_or_add_date(Store& store, std::string_view date) {
  return entry(store.dates, date);
}

}  // namespace rendo::testing
