// Tree histories of two peers in one causal chain (creates, moves under any known node,
// deletes, moves that would form cycles) and checkouts between arbitrary versions: the cache
// never stops on a broken invariant, a checkout to a version agrees with one straight from the
// empty version, and a tree state that follows the checkouts equals one built in one step.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kelm/diff_calc/tree/tree_diff_cache.hpp"

namespace {

using namespace kelm;

struct Step {
  std::shared_ptr<const TreeOpData> op;
  IdFull id;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ChangeDag dag;
  std::vector<Step> steps;
  std::vector<TreeID> created;
  Counter next[2] = {0, 0};
  std::size_t i = 0;
  // Each op: 3 bytes (peer and kind, target choice, parent choice).
  for (; i + 3 <= size && steps.size() < 40; i += 3) {
    int peer = data[i] & 1;
    auto kind = static_cast<TreeOpKind>((data[i] >> 1) % 3);
    if (created.empty()) kind = TreeOpKind::Create;
    ID id{PeerID(1 + peer), next[peer]++};
    Lamport lamport = Lamport(steps.size());
    Frontiers deps = steps.empty() ? Frontiers() : Frontiers::from_id(steps.back().id.id());
    dag.handle_new_change(id, lamport, 0, deps, 1);
    TreeID target = kind == TreeOpKind::Create ? TreeID{id.peer, id.counter} : created[data[i + 1] % created.size()];
    std::optional<TreeID> parent;
    std::uint8_t p = data[i + 2];
    if (p == 0xFF) {
      parent = kDeletedRootId;
    } else if ((p & 0x80) && !created.empty()) {
      parent = created[p % created.size()];
    }
    if (kind == TreeOpKind::Create) created.push_back(target);
    auto op = std::make_shared<TreeOpData>(TreeOpData{kind, target, kind == TreeOpKind::Delete ? std::nullopt : parent,
                                                      {std::uint8_t(0x80 + (p & 0x3F))}});
    steps.push_back(Step{op, IdFull{id.peer, lamport, id.counter}});
  }
  // A version is a prefix of the chain.
  auto version = [&](std::uint8_t byte) {
    TreeVersion v;
    std::size_t k = steps.empty() ? 0 : byte % (steps.size() + 1);
    for (std::size_t s = 0; s < k; ++s) v.vv.insert(steps[s].id.peer, steps[s].id.counter + 1);
    if (k > 0) v.frontiers = Frontiers::from_id(steps[k - 1].id.id());
    return v;
  };
  TreeDiffCache cache;
  for (const Step& s : steps) cache.add_op(s.op, s.id);
  TreeState following(1);
  TreeVersion at;
  for (; i + 1 <= size; ++i) {
    TreeVersion to = version(data[i]);
    tree_apply_diff_and_convert(following, cache.checkout_diff(dag, at, to), DiffApplyMode::Checkout);
    at = to;
    TreeDiffCache fresh;
    for (const Step& s : steps) fresh.add_op(s.op, s.id);
    TreeState direct(1);
    tree_apply_diff_and_convert(direct, fresh.checkout_diff(dag, TreeVersion{}, to), DiffApplyMode::Checkout);
    if (!(direct.get_value() == following.get_value())) std::abort();
    for (const Step& s : steps) {
      auto a = cache.node_state(s.op->target), b = fresh.node_state(s.op->target);
      if (!(a.parent == b.parent) || !(a.id == b.id)) std::abort();
    }
  }
  return 0;
}
