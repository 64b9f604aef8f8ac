#include "kelm/doc_state/shallow_root_check.hpp"

#include <gtest/gtest.h>

#include "kelm/doc_state/document_state.hpp"

namespace kelm::shallow_root_check_test {
namespace {

const ContainerID kShow = ContainerID::root("show", ContainerType::map());
const ContainerID kAct = ContainerID::normal(ID{1, 0}, ContainerType::map());
const ContainerID kScene = ContainerID::normal(ID{1, 1}, ContainerType::map());
const ContainerID kCutOff = ContainerID::normal(ID{1, 2}, ContainerType::map());
const ContainerID kSinceRoot = ContainerID::normal(ID{1, 7}, ContainerType::map());

// The state at a root: "show" holds act, and act or "show" holds scene, each record encoding the
// parent given to it; the root version holds peer 1's ops up to counter 5.
struct StateAtRoot {
  SharedArena arena;
  DocumentState state{arena, 1};
  Lamport next = 0;
  void add(const ContainerID& id, std::optional<ContainerID> encoded_parent) {
    const ContainerIdx idx = arena.register_container(id);
    (void)state.state_mut(idx);
    if (encoded_parent) arena.set_parent(idx, arena.register_container(*encoded_parent));
  }
  void hold(const ContainerID& holder, const ContainerID& child) {
    auto held = state.state_mut(arena.register_container(holder));
    std::get<MapState>(**held).apply_local_set("k" + std::to_string(next), KelmValue(child), IdLp{1, next});
    ++next;
  }
  Bytes record_of(const ContainerID& id) { return state.record_bytes(*arena.id_to_idx(id)); }
};

std::string referenced(const ContainerID& child, const ContainerID& holder, const std::string& encoded) {
  return "Decode error: (container " + debug_string(child) + " is referenced by " + debug_string(holder) +
         ", but its snapshot state encodes parent " + encoded + ")";
}

TEST(ShallowRootCheck, AnswersTheRecordsNoRootReachesAndRefusesAParentThatDisagrees) {
  const VersionVector root_vv = [] {
    VersionVector vv;
    vv.insert(1, 5);
    return vv;
  }();
  struct Row {
    const char* name;
    ContainerID scene_holder;
    std::optional<ContainerID> scene_parent;  // the parent scene's record encodes
    bool with_cut_off;                        // a container made before the root that nothing holds
    bool with_since_root;                     // one made after the root that nothing holds
    std::string error;
    bool scene_unreached = false;
  };
  const Row rows[] = {
      {"every container reached", kAct, kAct, false, true, ""},
      {"one cut off before the root", kAct, kAct, true, false, ""},
      {"a record naming another parent", kShow, kAct, false, false,
       referenced(kScene, kShow, "Some(" + debug_string(kAct) + ")")},
      {"a record naming no parent", kShow, std::nullopt, false, false, referenced(kScene, kShow, "None")},
      // No examined record names act as its parent, so the walk does not look below act.
      {"a record naming its holder's parent", kAct, kShow, false, false, "", true},
  };
  for (const Row& r : rows) {
    StateAtRoot at;
    at.add(kShow, std::nullopt);
    at.add(kAct, kShow);
    at.add(kScene, r.scene_parent);
    at.hold(kShow, kAct);
    at.hold(r.scene_holder, kScene);
    if (r.with_cut_off) at.add(kCutOff, kAct);
    if (r.with_since_root) at.add(kSinceRoot, kAct);
    auto checked = check_shallow_root_table(at.state, root_vv);
    if (!r.error.empty()) {
      ASSERT_FALSE(checked.ok()) << r.name;
      EXPECT_EQ(checked.error().to_string(), r.error) << r.name;
      continue;
    }
    ASSERT_TRUE(checked.ok()) << r.name << ": " << checked.error().to_string();
    std::vector<Bytes> expected;
    if (r.with_cut_off) expected.push_back(at.record_of(kCutOff));
    if (r.scene_unreached) expected.push_back(at.record_of(kScene));
    EXPECT_EQ(*checked, expected) << r.name;
  }
}

}  // namespace
}  // namespace kelm::shallow_root_check_test
