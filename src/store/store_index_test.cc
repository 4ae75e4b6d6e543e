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
  TextIds tags;
  DupeList list;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 100; ++i) {
      list.add(tags.intern("AREA." + std::to_string(i)), 1);
      if (i % 10 == 0) list.add(tags.intern("area." + std::to_string(i)), 2);
    }
  }
  const auto& entries = list.entries();
  ASSERT_EQ(entries.size(), 110u);
  size_t at = 0;
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(tags.text(entries[at].tag), "AREA." + std::to_string(i));
    EXPECT_EQ(entries[at].dupes, 3u);
    ++at;
    if (i % 10 == 0) {
      EXPECT_EQ(tags.text(entries[at].tag), "area." + std::to_string(i));
      EXPECT_EQ(entries[at].dupes, 6u);
      ++at;
    }
  }
}

// A list keeps its order inside its slots until a tag id needs more room:
// the order and the sums must come through the change, at any length.
TEST(StoreIndexTest, DupeListsKeepTheirOrderWhenTagIdsGrowLarge) {
  for (uint32_t before : {0u, 1u, 7u, 1000u}) {
    DupeList list;
    std::vector<DupeEntry> expected;
    auto add = [&](uint32_t tag, uint32_t count) {
      list.add(tag, count);
      for (DupeEntry& e : expected) {
        if (e.tag == tag) {
          e.dupes += count;
          return;
        }
      }
      expected.push_back(DupeEntry{tag, count});
    };
    // Narrow tags (up to 65534), the last of them the largest.
    for (uint32_t i = 0; i < before; ++i) {
      add(i + 1 == before ? 65534 : (i * 7919) % 65534, i);
    }
    for (uint32_t tag : {65535u, 65534u, 4000000000u, 65536u, 0u}) add(tag, 3);
    for (const DupeEntry e : std::vector<DupeEntry>(expected)) add(e.tag, 1);
    const std::vector<DupeEntry> entries = list.entries();
    ASSERT_EQ(entries.size(), expected.size()) << before;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].tag, expected[i].tag) << before << " at " << i;
      EXPECT_EQ(entries[i].dupes, expected[i].dupes) << before << " at " << i;
    }
  }
}

TEST(StoreIndexTest, TextIdsKeepEveryTextOnceInFirstSeenOrder) {
  TextIds ids;
  std::vector<std::string> texts;
  for (int i = 0; i < 5000; ++i) {
    texts.push_back(std::string(static_cast<size_t>(i % 37), 'x') +
                    std::to_string(i));
  }
  texts.push_back("");
  texts.push_back("X0");  // case counts
  for (size_t i = 0; i < texts.size(); ++i) {
    bool added;
    ASSERT_EQ(ids.intern(texts[i], &added), i) << texts[i];
    EXPECT_TRUE(added);
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    bool added;
    EXPECT_EQ(ids.intern(texts[i], &added), i);
    EXPECT_FALSE(added);
    EXPECT_EQ(ids.text(static_cast<uint32_t>(i)), texts[i]);
  }
  EXPECT_EQ(ids.size(), texts.size());
  ids.clear();
  EXPECT_EQ(ids.size(), 0u);
  EXPECT_EQ(ids.intern("X0"), 0u);
}

}  // namespace
}  // namespace rendo
