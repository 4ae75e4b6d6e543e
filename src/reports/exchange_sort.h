// The reports order their rows with a stable exchange sort: passes over
// the adjacent pairs (i-1, i), a pair swapped only when strictly out of
// order, until a pass makes no swap. Each row's key is computed once, so
// comparisons are cheap.
//
// When "out of order" is a strict weak order (numbers, ASCII-folded names),
// that result is exactly the stable sort by the same comparison, which
// exchange_sort computes in O(n log n). A comparison that is not transitive
// (the numeric-or-text address order) only has the order that the passes
// themselves leave; exchange_sort_passes runs them literally. Every swap
// mends exactly one out-of-order pair, so the passes always end.
#pragma once

#include <algorithm>
#include <numeric>
#include <type_traits>
#include <utility>
#include <vector>

namespace rendo {

namespace exchange_sort_detail {

// Moves rows[order[j]] to position j.
template <class Row>
void apply_order(std::vector<Row>& rows, const std::vector<int>& order) {
  std::vector<Row> sorted;
  sorted.reserve(rows.size());
  for (int from : order) sorted.push_back(std::move(rows[from]));
  rows = std::move(sorted);
}

template <class Row, class KeyOf>
auto keys_of(const std::vector<Row>& rows, KeyOf key_of) {
  std::vector<std::decay_t<decltype(key_of(rows.front()))>> keys;
  keys.reserve(rows.size());
  for (const Row& row : rows) keys.push_back(key_of(row));
  return keys;
}

}  // namespace exchange_sort_detail

// `out_of_order(earlier, later)` tells when a pair must swap, i.e. when
// `later` sorts before `earlier`; it must be a strict weak order. keys[i]
// belongs to rows[i].
template <class Row, class Key, class OutOfOrder>
void exchange_sort(std::vector<Row>& rows, const std::vector<Key>& keys,
                   OutOfOrder out_of_order) {
  std::vector<int> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    return out_of_order(keys[y], keys[x]);
  });
  exchange_sort_detail::apply_order(rows, order);
}

template <class Row, class KeyOf, class OutOfOrder>
void exchange_sort(std::vector<Row>& rows, KeyOf key_of,
                   OutOfOrder out_of_order) {
  if (rows.size() < 2) return;
  exchange_sort(rows, exchange_sort_detail::keys_of(rows, key_of),
                out_of_order);
}

// The literal passes, for any relation `out_of_order(earlier, later)`.
template <class Row, class Key, class OutOfOrder>
void exchange_sort_passes(std::vector<Row>& rows, const std::vector<Key>& keys,
                          OutOfOrder out_of_order) {
  std::vector<int> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (size_t i = 1; i < order.size(); ++i) {
      if (out_of_order(keys[order[i - 1]], keys[order[i]])) {
        std::swap(order[i - 1], order[i]);
        swapped = true;
      }
    }
  }
  exchange_sort_detail::apply_order(rows, order);
}

}  // namespace rendo
