// Random histories of map sets and movable-list inserts, moves and sets over several peers that
// exchange changes now and then: what the cache answers at any version the peers passed
// through equals a naive replay of the ops that version holds — also when the history is
// trimmed and the cache reads what came before from the state at the shallow root.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <map>
#include <random>

#include "kelm/container/movable_list/movable_list_state_codec.hpp"
#include "kelm/oplog/history_cache/container_states_at_root.hpp"
#include "kelm/oplog/history_cache/history_cache.hpp"
#include "kelm/oplog/history_cache/tests/history_ops.hpp"

namespace kelm::history_cache_properties_test {
namespace {

using namespace history_test;

constexpr PeerID kPeers = 3;
const char* const kKeys[] = {"k0", "k1", "k2"};

struct StoredOp {
  IdFull id;
  Op op;
};

struct History {
  std::vector<Change> changes;
  std::vector<StoredOp> ops;  // every op with its id, in insertion order
  std::vector<VersionVector> versions;  // causally closed versions the peers passed through
};

Lamport next_lamport(const History& h, const VersionVector& known) {
  Lamport next = 0;
  for (const Change& c : h.changes) {
    if (known.includes_id(c.id_last())) next = std::max(next, c.lamport_end());
  }
  return next;
}

// The elements a peer knows: those created by inserts inside its version.
std::vector<IdLp> known_elements(const History& h, const VersionVector& known) {
  std::vector<IdLp> out;
  for (const StoredOp& s : h.ops) {
    if (std::holds_alternative<ListInsert>(s.op.content) && known.includes_id(s.id.id())) {
      for (std::uint32_t i = 0; i < atom_len(s.op); ++i) out.push_back(IdLp{s.id.peer, s.id.lamport + i});
    }
  }
  return out;
}

History random_history(std::mt19937& rng, int steps) {
  History h;
  std::vector<VersionVector> known(kPeers);
  for (int step = 0; step < steps; ++step) {
    PeerID peer = rng() % kPeers;
    if (rng() % 4 == 0) {  // learn everything another peer knows
      known[peer].merge(known[rng() % kPeers]);
      h.versions.push_back(known[peer]);
      continue;
    }
    VersionVector& mine = known[peer];
    Lamport lamport = next_lamport(h, mine);
    std::vector<IdLp> elements = known_elements(h, mine);
    std::vector<OpSpec> ops;
    for (std::uint32_t i = 0, n = 1 + rng() % 3; i < n; ++i) {
      switch (elements.empty() ? rng() % 2 : rng() % 4) {
        case 0: {
          std::optional<KelmValue> value;
          if (rng() % 4) value = KelmValue(std::int64_t(rng() % 100));
          ops.push_back({rng() % 3 ? kMapIdx : kOtherMapIdx, map_set(kKeys[rng() % 3], value)});
          break;
        }
        case 1: {
          std::vector<KelmValue> values;
          for (std::uint32_t k = 0, m = 1 + rng() % 3; k < m; ++k) values.push_back(KelmValue(std::int64_t(rng() % 100)));
          ops.push_back({kMovableIdx, list_insert(std::move(values), 0)});
          break;
        }
        case 2:
          ops.push_back({kMovableIdx, list_move(elements[rng() % elements.size()])});
          break;
        default:
          ops.push_back({kMovableIdx, list_set(elements[rng() % elements.size()], KelmValue(std::int64_t(rng() % 100)))});
          break;
      }
    }
    Frontiers deps;
    for (const auto& [p, end] : mine.sorted_entries()) {
      if (end > 0) deps.push(ID{p, end - 1});
    }
    Counter start = mine.get_or_zero(peer);
    Change change = make_change(peer, start, lamport, deps, std::move(ops));
    change.timestamp = step * 1000000;  // never merged with the peer's previous change
    for (const Op& op : change.ops) {
      h.ops.push_back(StoredOp{IdFull{peer, lamport + Lamport(op.counter - start), op.counter}, op});
    }
    mine.insert(peer, change.ctr_end());
    h.changes.push_back(std::move(change));
    h.versions.push_back(mine);
  }
  return h;
}

// ---- naive replay ----

std::optional<HistoryMapValue> naive_map_value(const History& h, ContainerIdx map, const std::string& key,
                                               const VersionVector& v) {
  std::optional<HistoryMapValue> best;
  for (const StoredOp& s : h.ops) {
    const auto* set = std::get_if<MapOp>(&s.op.content);
    if (!set || s.op.container != map || set->op->key != key || !v.includes_id(s.id.id())) continue;
    if (!best || s.id.idlp() > best->idlp) best = HistoryMapValue{set->op->value, s.id.idlp()};
  }
  return best;
}

struct NaiveElement {
  std::optional<IdFull> pos;
  std::optional<ElementValue> value;
};

NaiveElement naive_element(const History& h, IdLp element, const VersionVector& v) {
  NaiveElement out;
  std::optional<IdFull> best_move;
  for (const StoredOp& s : h.ops) {
    if (!v.includes_id(s.id.id())) continue;
    if (const auto* insert = std::get_if<ListInsert>(&s.op.content)) {
      if (s.id.peer == element.peer && element.lamport >= s.id.lamport &&
          element.lamport - s.id.lamport < atom_len(s.op)) {
        std::uint32_t k = element.lamport - s.id.lamport;
        if (!out.pos) out.pos = IdFull{element.peer, element.lamport, s.id.counter + Counter(k)};
        if (!out.value) out.value = ElementValue{insert->slice.values()[k], element};
      }
    } else if (const auto* move = std::get_if<ListMove>(&s.op.content)) {
      if (move->elem_id == element && (!best_move || s.id.idlp() > best_move->idlp())) best_move = s.id;
    }
  }
  // Sets win over the insert's value by their own order.
  std::optional<ElementValue> best_set;
  for (const StoredOp& s : h.ops) {
    const auto* set = std::get_if<ListSet>(&s.op.content);
    if (!set || set->op->elem_id != element || !v.includes_id(s.id.id())) continue;
    if (!best_set || s.id.idlp() > best_set->idlp) best_set = ElementValue{set->op->value, s.id.idlp()};
  }
  if (best_move) out.pos = best_move;
  if (best_set) out.value = best_set;
  return out;
}

// ---- the state at a shallow root, replayed naively into real container states ----

std::shared_ptr<ContainerStatesAtRoot> state_at(const History& h, const VersionVector& root, std::mt19937& rng) {
  auto states = std::make_shared<ContainerStatesAtRoot>();
  for (ContainerIdx map : {kMapIdx, kOtherMapIdx}) {
    MapState state;
    for (const char* key : kKeys) {
      if (auto w = naive_map_value(h, map, key, root)) state.insert(key, MapValue{w->value, w->idlp.lamport, w->idlp.peer});
    }
    states->add_map(map, state);
  }
  MovableListState list;
  for (IdLp element : known_elements(h, root)) {
    NaiveElement e = naive_element(h, element, root);
    list.push(*e.pos, NewMovableListElement{e.value->value, CompactIdLp::make(element.peer, element.lamport), e.value->idlp});
  }
  if (rng() % 2) {  // also through the stored form, decoded on first read
    Bytes body;
    movable_list_state_encode(list, body);
    states->add_encoded(kMovableIdx, std::move(body));
  } else {
    states->add_movable_list(kMovableIdx, std::move(list));
  }
  return states;
}

// ---- the property ----

// A history trimmed at root (empty: not trimmed): the store holds the changes after the root,
// the cache reads the rest from the state at the root, and every version at or after the root
// must be answered as the whole history answers it.
void check_history(std::uint32_t seed, int steps, bool trimmed) {
  std::mt19937 rng(seed);
  History h = random_history(rng, steps);
  VersionVector root;
  if (trimmed && !h.versions.empty()) root = h.versions[rng() % h.versions.size()];
  ChangeStore store;
  HistoryCache cache;
  if (!root.empty()) cache.set_shallow_root_state(state_at(h, root, rng));
  std::vector<const Change*> after_root;
  for (const Change& c : h.changes) {
    if (!root.includes_id(c.id)) after_root.push_back(&c);
  }
  // Part of the history is in the store before the index is first built; the rest is
  // recorded change by change as the op log accepts it.
  std::size_t built_at = rng() % (after_root.size() + 1);
  for (std::size_t i = 0; i <= after_root.size(); ++i) {
    if (i == built_at) RC_ASSERT(bool(cache.ensure_indexes(store)));
    if (i == after_root.size()) break;
    store_change(store, *after_root[i]);
    cache.record_new_change(*after_root[i]);
  }
  VersionVector all = root;
  for (const VersionVector& v : h.versions) all.merge(v);
  std::vector<VersionVector> versions{root, all};
  for (const VersionVector& v : h.versions) {
    auto order = v.partial_cmp(root);
    if (order && *order != VersionOrder::Less) versions.push_back(v);
  }

  std::vector<InternalString> keys;
  for (const char* k : kKeys) keys.emplace_back(k);
  for (int q = 0; q < 12; ++q) {
    const VersionVector& from = versions[rng() % versions.size()];
    const VersionVector& to = versions[rng() % versions.size()];
    for (ContainerIdx map : {kMapIdx, kOtherMapIdx}) {
      auto got = cache.map_values_between(store, map, keys, from, to);
      RC_ASSERT(bool(got));
      std::vector<MapValueChange> expected;
      for (const InternalString& key : keys) {
        auto a = naive_map_value(h, map, key.str(), from);
        auto b = naive_map_value(h, map, key.str(), to);
        if (!a && !b) continue;
        if (a && b && a->idlp == b->idlp) continue;
        expected.push_back(MapValueChange{key, b});
      }
      RC_ASSERT(got->size() == expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) {
        RC_ASSERT((*got)[i].key == expected[i].key);
        RC_ASSERT((*got)[i].value.has_value() == expected[i].value.has_value());
        if (expected[i].value) {
          RC_ASSERT((*got)[i].value->idlp == expected[i].value->idlp);
          RC_ASSERT((*got)[i].value->value == expected[i].value->value);
        }
      }
    }
    for (IdLp element : known_elements(h, all)) {
      const VersionVector& v = versions[rng() % versions.size()];
      NaiveElement expected = naive_element(h, element, v);
      CompactIdLp compact = CompactIdLp::make(element.peer, element.lamport);
      auto pos = cache.element_position_at(store, compact, v);
      RC_ASSERT(bool(pos));
      if (expected.pos && root.includes_id(expected.pos->id())) {
        // Placed before the root: the state keeps the op's peer and lamport, not its counter.
        expected.pos->counter = kSeededOpCounter;
      }
      RC_ASSERT(*pos == expected.pos);
      auto value = cache.element_value_at(store, compact, v);
      RC_ASSERT(bool(value));
      RC_ASSERT(value->has_value() == expected.value.has_value());
      if (expected.value) {
        RC_ASSERT((*value)->idlp == expected.value->idlp);
        RC_ASSERT((*value)->value == expected.value->value);
      }
    }
  }
}

RC_GTEST_PROP(HistoryCacheProperties, AnswersEqualANaiveReplay, ()) {
  auto seed = *rc::gen::arbitrary<std::uint32_t>();
  auto steps = *rc::gen::inRange(0, 40);
  check_history(seed, steps, false);
}

RC_GTEST_PROP(HistoryCacheProperties, TrimmedHistoryAnswersFromTheShallowRootState, ()) {
  auto seed = *rc::gen::arbitrary<std::uint32_t>();
  auto steps = *rc::gen::inRange(1, 40);
  check_history(seed, steps, true);
}

}  // namespace
}  // namespace kelm::history_cache_properties_test
