// The area tag table must tell tags apart by every byte, the words kept in
// its entries and the text beyond them, through growing and clearing.
#include "logread/area_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rendo {
namespace {

AreaTags::Entry& entry_of(AreaTags& tags, const std::string& tag, bool* added) {
  const AreaTags::Key key = AreaTags::key_of(tag);
  const uint32_t hash = AreaTags::hash_of(tag);
  AreaTags::Entry* e = tags.find(key, tag.size(), hash, tag.data());
  *added = e == nullptr;
  return e != nullptr ? *e : tags.add(tag, key, hash);
}

uint32_t id_of(AreaTags& tags, const std::string& tag, bool* added) {
  return entry_of(tags, tag, added).id;
}

TEST(AreaTagsTest, EveryByteTellsTagsApart) {
  // Pairs that share their first 16 bytes, or all but one byte, or differ
  // only in case or in length.
  const std::vector<std::string> tags = {
      "A",
      "a",
      "AB",
      "ABCDEFGH",
      "ABCDEFGHI",
      "ABCDEFGHIJKLMNOP",
      "ABCDEFGHIJKLMNOPQ",
      "ABCDEFGHIJKLMNOPR",
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456788",
      "x\x80y",
      "x\x81y",
      std::string(2046, 'T'),
      std::string(2045, 'T') + "U",
  };
  AreaTags table;
  for (size_t i = 0; i < tags.size(); ++i) {
    bool added = false;
    EXPECT_EQ(id_of(table, tags[i], &added), i) << tags[i];
    EXPECT_TRUE(added) << tags[i];
  }
  for (size_t i = 0; i < tags.size(); ++i) {
    bool added = true;
    EXPECT_EQ(id_of(table, tags[i], &added), i) << tags[i];
    EXPECT_FALSE(added) << tags[i];
    EXPECT_EQ(table.text(static_cast<uint32_t>(i)), tags[i]);
  }
}

TEST(AreaTagsTest, GrowingKeepsIdsAndStampsAndClearingStartsAfresh) {
  AreaTags table;
  bool added;
  for (uint32_t i = 0; i < 5000; ++i) {
    const std::string tag = "AREA" + std::to_string(i);
    AreaTags::Entry& e = entry_of(table, tag, &added);
    e.stamp = 7;
    e.slot = i;
  }
  EXPECT_EQ(table.size(), 5000u);
  for (uint32_t i = 0; i < 5000; ++i) {
    const std::string tag = "AREA" + std::to_string(i);
    const AreaTags::Entry& e = entry_of(table, tag, &added);
    ASSERT_FALSE(added);
    EXPECT_EQ(e.id, i);
    EXPECT_EQ(e.stamp, 7u);
    EXPECT_EQ(e.slot, i);
  }
  table.forget_stamps();
  EXPECT_EQ(entry_of(table, "AREA9", &added).stamp, 0u);
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.text_bytes(), 0u);
  EXPECT_EQ(id_of(table, "AREA4999", &added), 0u);
  EXPECT_TRUE(added);
}

}  // namespace
}  // namespace rendo
