// The lookup index of the tables and of the duplicate lists: the same
// answers as a plain scan, for keys of every length.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/ascii.h"
#include "store/store.h"

namespace rendo {
namespace {

// The table order rule: the first entry whose check byte is the same and
// whose text is equal once ASCII case is folded.
int plain_find(const Store& store, std::string_view tag) {
  for (int i = 0; i < store.areas.count(); ++i) {
    const std::string& name = store.areas[i].name;
    if (name.size() == tag.size() && (tag.empty() || name[0] == tag[0]) &&
        equal_folded(name, tag)) {
      return i;
    }
  }
  return -1;
}

TEST(StoreIndexTest, FindsWhatAPlainScanFinds) {
  Store store;
  const std::string letters = "aB.z\xe4\xc4_9[@`{Zq";
  std::vector<std::string> keys;
  for (size_t len = 0; len <= 20; ++len) {
    for (size_t variant = 0; variant < 4; ++variant) {
      std::string key;
      for (size_t i = 0; i < len; ++i) {
        key += letters[(i * 3 + len + variant * 5) % letters.size()];
      }
      keys.push_back(key);
      keys.push_back(to_upper(key));
      keys.push_back(to_lower(key));
    }
  }
  // Every third key is added; every key is then looked for.
  for (size_t i = 0; i < keys.size(); i += 3) {
    if (plain_find(store, keys[i]) < 0) store.areas.add(keys[i]);
  }
  for (const std::string& key : keys) {
    EXPECT_EQ(store.areas.find(key), plain_find(store, key)) << key;
  }
  // After the rows are reordered, the index follows them.
  store.areas.reorder([](std::vector<std::unique_ptr<AreaStats>>& rows) {
    std::reverse(rows.begin(), rows.end());
  });
  for (const std::string& key : keys) {
    EXPECT_EQ(store.areas.find(key), plain_find(store, key)) << key;
  }
}

TEST(StoreIndexTest, DupeListsOfAnyLengthKeepOrderAndCase) {
  DupeList list;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 100; ++i) {
      list.add("AREA." + std::to_string(i), 1);
      if (i % 10 == 0) list.add("area." + std::to_string(i), 2);
    }
  }
  const auto& entries = list.entries();
  ASSERT_EQ(entries.size(), 110u);
  size_t at = 0;
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(entries[at].area, "AREA." + std::to_string(i));
    EXPECT_EQ(entries[at].dupes, 3u);
    ++at;
    if (i % 10 == 0) {
      EXPECT_EQ(entries[at].area, "area." + std::to_string(i));
      EXPECT_EQ(entries[at].dupes, 6u);
      ++at;
    }
  }
}

}  // namespace
}  // namespace rendo
