// Deep reads that reuse values kept from earlier reads give what a read without them gives, over
// the shapes where a kept value could go stale: a container named twice, a child the store does
// not hold, roots registered only or sharing a name, mergeable children, tree metadata, a record
// put in place of a decoded state.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kelm/container_state/container_record.hpp"
#include "kelm/core/mergeable_child.hpp"
#include "kelm/doc_state/deep_value.hpp"
#include "kelm/doc_state/document_state.hpp"

namespace kelm {
// Named: the test programs are built from units that join several test files.
namespace deep_value_cache_test {
namespace {

const ContainerID kShow = ContainerID::root("show", ContainerType::map());
const ContainerID kNotes = ContainerID::root("notes", ContainerType::map());
const ContainerID kCue = ContainerID::normal(ID{1, 0}, ContainerType::map());
const ContainerID kStage = ContainerID::root("stage", ContainerType::tree());
const TreeID kAct{6, 0};
const ContainerID kActMeta = ContainerID::normal(kAct.id(), ContainerType::map());

struct Store {
  SharedArena arena;
  DocumentState state{arena, 7};
  std::uint32_t lamport = 0;

  ContainerIdx idx(const ContainerID& id) { return arena.register_container(id); }
  void set(const ContainerID& map, const std::string& key, KelmValue value) {
    auto held = state.state_mut(idx(map));
    ASSERT_TRUE(held.ok());
    std::get<MapState>(**held).apply_local_set(key, std::move(value), IdLp{1, lamport++});
  }
  KelmValue roots(bool held_only, bool with_ids) { return *roots_deep_value(state, held_only, with_ids); }
};

// Every root read and every container's own read, plain and with ids, as a read that keeps
// nothing gives it; each is read twice, the second time from what the first kept.
void expect_fresh(Store& s) {
  for (int pass = 0; pass < 2; ++pass) {
    for (bool with_ids : {false, true}) {
      for (bool held_only : {true, false}) {
        const KelmValue kept = s.roots(held_only, with_ids);
        s.state.set_deep_value_cache(false);
        EXPECT_EQ(kept, s.roots(held_only, with_ids)) << "held only " << held_only << " with ids " << with_ids;
        s.state.set_deep_value_cache(true);
      }
      for (ContainerIdx idx : s.state.container_indexes()) {
        const KelmValue kept = *deep_value_of_container(s.state, idx, with_ids);
        s.state.set_deep_value_cache(false);
        EXPECT_EQ(kept, *deep_value_of_container(s.state, idx, with_ids)) << debug_string(idx);
        s.state.set_deep_value_cache(true);
      }
    }
  }
}

struct Case {
  const char* name;
  std::function<void(Store&)> build;
  std::function<void(Store&)> change;
};

TEST(DeepValueCache, ReadsAfterAChangeMatchReadsThatKeepNothing) {
  const std::vector<Case> cases = {
      {"a container named by two maps",
       [](Store& s) {
         s.set(kCue, "k", KelmValue(1.0));
         s.set(kShow, "x", KelmValue::container(kCue));
         s.set(kNotes, "y", KelmValue::container(kCue));
       },
       [](Store& s) { s.set(kCue, "k", KelmValue(2.0)); }},
      {"a child the store does not hold",
       [](Store& s) { s.set(kShow, "x", KelmValue::container(kCue)); },
       [](Store& s) { s.set(kCue, "k", KelmValue(1.0)); }},
      {"a root registered only",
       [](Store& s) {
         s.set(kShow, "a", KelmValue(1.0));
         s.idx(kNotes);
       },
       [](Store& s) { s.set(kNotes, "k", KelmValue(1.0)); }},
      {"roots of two kinds under one name",
       [](Store& s) {
         s.set(ContainerID::root("twin", ContainerType::map()), "k", KelmValue(1.0));
         s.idx(ContainerID::root("twin", ContainerType::list()));
       },
       [](Store& s) {
         auto list = s.state.state_mut(s.idx(ContainerID::root("twin", ContainerType::list())));
         ASSERT_TRUE(list.ok());
         std::get<ListState>(**list).insert(0, KelmValue(5.0), IdFull{1, 50, 50});
       }},
      {"a mergeable child",
       [](Store& s) { s.set(kShow, "m", mergeable_marker_value(kShow, "m", ContainerType::map())); },
       [](Store& s) { s.set(mergeable_child_id(kShow, "m", ContainerType::map()), "k", KelmValue(1.0)); }},
      {"tree node metadata",
       [](Store& s) {
         auto tree = s.state.state_mut(s.idx(kStage));
         ASSERT_TRUE(tree.ok());
         ASSERT_TRUE(std::get<TreeState>(**tree)
                         .move_node(kAct, TreeParentId::root(), IdFull{6, 0, 0}, FractionalIndex::from_bytes({0x80}), true)
                         .ok());
         s.set(kActMeta, "title", KelmValue::string("Act one"));
       },
       [](Store& s) { s.set(kActMeta, "title", KelmValue::string("Act two")); }},
      {"a record in place of a decoded state",
       [](Store& s) {
         s.set(kCue, "k", KelmValue(1.0));
         s.set(kShow, "x", KelmValue::container(kCue));
       },
       [](Store& s) {
         MapState replaced;
         replaced.apply_local_set("k", KelmValue(3.0), IdLp{2, 90});
         ASSERT_TRUE(s.state.set_record(s.idx(kCue), encode_container_record(replaced, ContainerType::map(), 2, kShow)).ok());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store s;
    c.build(s);
    expect_fresh(s);
    const KelmValue before = s.roots(false, false);
    c.change(s);
    expect_fresh(s);
    // The change shows: a read that kept the old value would have failed above only if the
    // change were visible at all.
    s.state.set_deep_value_cache(false);
    EXPECT_NE(before, s.roots(false, false));
  }
}

}  // namespace
}  // namespace deep_value_cache_test
}  // namespace kelm
