// The area tag table must tell tags apart by every byte, the words kept in
// its entries and the text beyond them, through growing and clearing.
#include "logread/area_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rendo {
namespace {

uint32_t id_of(AreaTags& tags, const std::string& tag, bool* added) {
  return tags
      .find_or_add(tag, AreaTags::key_of(tag), AreaTags::hash_of(tag), added)
      .id;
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
    AreaTags::Entry& e = table.find_or_add(tag, AreaTags::key_of(tag),
                                           AreaTags::hash_of(tag), &added);
    e.stamp = 7;
    e.slot = i;
  }
  EXPECT_EQ(table.size(), 5000u);
  for (uint32_t i = 0; i < 5000; ++i) {
    const std::string tag = "AREA" + std::to_string(i);
    const AreaTags::Entry& e = table.find_or_add(
        tag, AreaTags::key_of(tag), AreaTags::hash_of(tag), &added);
    ASSERT_FALSE(added);
    EXPECT_EQ(e.id, i);
    EXPECT_EQ(e.stamp, 7u);
    EXPECT_EQ(e.slot, i);
  }
  table.forget_stamps();
  EXPECT_EQ(table
                .find_or_add("AREA9", AreaTags::key_of("AREA9"),
                             AreaTags::hash_of("AREA9"), &added)
                .stamp,
            0u);
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.text_bytes(), 0u);
  EXPECT_EQ(id_of(table, "AREA4999", &added), 0u);
  EXPECT_TRUE(added);
}

}  // namespace
}  // namespace rendo
