/*
 * Checks the entry store on its own: key order, the switch to the large forms, the child index and
 * the present count. The helpers build entries with peer 1 and a default Lamport time of 1, so
 * tests name a clock only where it matters.
 */
#include "kelm/container/map/map_entry_store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelm::map_entry_store_test {
namespace {

MapValue set(KelmValue v, Lamport lamport = 1) { return MapValue{std::move(v), lamport, 1}; }
MapValue deleted(Lamport lamport = 1) { return MapValue{std::nullopt, lamport, 1}; }
InternalString key(const char* k) { return InternalString(k); }
// Ids differ only in the counter, so different arguments give different containers.
ContainerID child(Counter c) { return ContainerID::normal(ID{2, c}, ContainerType::text()); }

std::vector<std::string> keys(const MapEntryStore& store) {
  std::vector<std::string> out;
  store.for_each([&](const InternalString& k, const MapValue&) { out.push_back(k.str()); });
  return out;
}

TEST(MapEntryStore, SmallThenTreeInKeyOrder) {
  MapEntryStore store;
  // Inserted out of order, so the sorted listing below comes from the store and not from the call
  // order. Each insert returns none because the key is new.
  for (const char* k : {"d", "b", "c", "a"}) EXPECT_FALSE(store.insert(key(k), set(KelmValue::string(k))));
  EXPECT_FALSE(store.is_large());
  EXPECT_EQ(keys(store), (std::vector<std::string>{"a", "b", "c", "d"}));

  // The store is full at four keys, but overwriting one needs no new slot and must not switch to
  // the tree. The different Lamport time makes the new entry distinguishable later.
  auto old = store.insert(key("b"), set(KelmValue(2), 7));
  ASSERT_TRUE(old);
  EXPECT_EQ(*old, set(KelmValue::string("b")));
  EXPECT_FALSE(store.is_large());
  EXPECT_EQ(store.len(), 4u);

  store.insert(key("e"), set(KelmValue::null()));
  EXPECT_TRUE(store.is_large());
  EXPECT_EQ(keys(store), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // The overwritten entry must have survived the move to the tree with its clock.
  EXPECT_EQ(*store.get("b"), set(KelmValue(2), 7));
  EXPECT_EQ(store.get("zz"), nullptr);
  // All five count as present: the null stored under e is a value, unlike a deletion.
  EXPECT_EQ(store.present_len(), 5u);
}

TEST(MapEntryStore, ChildIndexFollowsTheValues) {
  MapEntryStore store;
  store.insert(key("k"), set(KelmValue::container(child(1))));
  EXPECT_EQ(store.key_of_child(child(1)), key("k"));
  // Replacing one child by another must add the new row and drop the old one.
  store.insert(key("k"), set(KelmValue::container(child(2))));
  EXPECT_EQ(store.key_of_child(child(2)), key("k"));
  EXPECT_EQ(store.key_of_child(child(1)), std::nullopt);
  store.insert(key("k"), set(KelmValue(5)));
  EXPECT_EQ(store.key_of_child(child(2)), std::nullopt);
  store.insert(key("k"), set(KelmValue::container(child(3))));
  // A deletion keeps the entry but must still release the child it held.
  store.insert(key("k"), deleted());
  EXPECT_EQ(store.key_of_child(child(3)), std::nullopt);
  // The same child written again under its key stays indexed.
  store.insert(key("j"), set(KelmValue::container(child(4))));
  // Same child with a newer clock: the store indexes it again first and then must not treat it as
  // displaced.
  store.insert(key("j"), set(KelmValue::container(child(4)), 9));
  EXPECT_EQ(store.key_of_child(child(4)), key("j"));
}

TEST(MapEntryStore, FifthChildSwitchesTheIndex) {
  MapEntryStore store;
  const char* names[] = {"a", "b", "c", "d", "e"};
  for (int i = 0; i < 5; ++i) {
    store.insert(key(names[i]), set(KelmValue::container(child(i))));
    // Four children fit in the vector, so the index becomes large exactly at i = 4.
    EXPECT_EQ(store.child_index_is_large(), i == 4);
  }
  // Looks up all five again, as the first four were moved into the hash map.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(store.key_of_child(child(i)), key(names[i]));
}

TEST(MapEntryStore, PresentCount) {
  MapEntryStore store;
  store.insert(key("k"), set(KelmValue(1)));
  EXPECT_EQ(store.present_len(), 1u);
  store.insert(key("k"), set(KelmValue(2)));
  EXPECT_EQ(store.present_len(), 1u);
  store.insert(key("k"), deleted());
  EXPECT_EQ(store.present_len(), 0u);
  // A deletion of a key never seen adds an entry but no present value, giving a length of 2 with a
  // count of 0.
  store.insert(key("new"), deleted());
  EXPECT_EQ(store.present_len(), 0u);
  EXPECT_EQ(store.len(), 2u);
  store.insert(key("k"), set(KelmValue(3)));
  EXPECT_EQ(store.present_len(), 1u);
  EXPECT_TRUE(store.remove("k"));
  EXPECT_EQ(store.present_len(), 0u);
  // The first remove dropped the entry itself, so a second one finds nothing to return.
  EXPECT_FALSE(store.remove("k"));
}

}  // namespace
}  // namespace kelm::map_entry_store_test
