#include "reports/exchange_sort.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace rendo {
namespace {

struct Row {
  int key;
  int id;  // position before the sort
};

std::vector<Row> random_rows(std::mt19937& random, int n, int distinct) {
  std::uniform_int_distribution<int> key(0, distinct - 1);
  std::vector<Row> rows;
  for (int i = 0; i < n; ++i) rows.push_back({key(random), i});
  return rows;
}

TEST(ExchangeSortTest, SameOrderAsTheLiteralPassesForStrictWeakOrders) {
  std::mt19937 random(7);
  const auto key_of = [](const Row& row) { return row.key; };
  const auto descending = [](int a, int b) { return a < b; };
  for (int n : {0, 1, 2, 3, 10, 57, 300}) {
    for (int distinct : {1, 3, 1000}) {
      std::vector<Row> fast = random_rows(random, n, distinct);
      std::vector<Row> literal = fast;
      exchange_sort(fast, key_of, descending);
      std::vector<int> keys;
      for (const Row& row : literal) keys.push_back(row.key);
      exchange_sort_passes(literal, keys, descending);
      ASSERT_EQ(fast.size(), literal.size());
      for (size_t i = 0; i < fast.size(); ++i) {
        EXPECT_EQ(fast[i].id, literal[i].id) << "n=" << n << " at " << i;
      }
      // Equal keys never swap.
      for (size_t i = 1; i < fast.size(); ++i) {
        if (fast[i - 1].key == fast[i].key) {
          EXPECT_LT(fast[i - 1].id, fast[i].id);
        }
      }
    }
  }
}

TEST(ExchangeSortTest, PassesFollowAnyRelationLiterally) {
  // A cycle: b before a, c before b, a before c. From a b c the first pass
  // swaps (a, b) to b a c, then (a, c) is in order; the second pass swaps
  // nothing.
  const auto out_of_order = [](char earlier, char later) {
    return (earlier == 'a' && later == 'b') ||
           (earlier == 'b' && later == 'c') || (earlier == 'c' && later == 'a');
  };
  struct Case {
    std::string start;
    std::string end;
  };
  for (const Case& c : {Case{"abc", "bac"}, Case{"cab", "acb"},
                        Case{"bca", "cba"}, Case{"aabbcc", "bbaacc"}}) {
    std::vector<char> rows(c.start.begin(), c.start.end());
    const std::vector<char> keys = rows;
    exchange_sort_passes(rows, keys, out_of_order);
    EXPECT_EQ(std::string(rows.begin(), rows.end()), c.end) << c.start;
  }
}

}  // namespace
}  // namespace rendo
