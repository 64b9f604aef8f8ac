// Three documents edit every container kind (a movable list, a list, a map with child texts, a
// counter, a marked text and a tree whose nodes carry metadata), exchange update blobs at random
// and check themselves out at a version of their past and back. Every event batch a subscriber
// receives (commits, imports in the Import or Linear mode the document's calculator chose,
// checkouts) is compared container by container with the reference: the events of a state built
// afresh at the batch's start and moved to its end by the checkout diff between the two
// versions, both in a normal form (see Shadow::normal). Applied to a shadow of every container,
// trees included, the events give what the document's state shows.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "kelm/doc/kelm_doc.hpp"
#include "random_edits.hpp"
#include "styled_text.hpp"
#include "there_and_back.hpp"

namespace kelm::event_reference_properties_test {
namespace {

using test::Step;
using test::step_index;

// A peer as the application holds one: a KelmDoc, whose subscriber keeps every batch.
struct Peer : test::RootHandlers {
  KelmDoc kelm;
  std::vector<Frontiers> seen{Frontiers{}};  // every latest version, for checkouts
  std::shared_ptr<std::vector<DocEvent>> received = std::make_shared<std::vector<DocEvent>>();

  explicit Peer(PeerID id) : Peer(KelmDoc(id)) {}
  explicit Peer(KelmDoc document) : RootHandlers(document.core()), kelm(std::move(document)) {
    kelm.subscribe([events = received](const DocEvent& e) { events->push_back(e); });
  }

  // What the other has and this lacks, as the update blob a real peer sends.
  base::Result<void, KelmError> take_from(Peer& other) {
    WF_TRY(Bytes blob, other.kelm.export_updates(kelm.oplog_vv()));
    WF_TRY(ImportStatus status, kelm.import(blob));
    (void)status;
    return {};
  }
};

using test::describe;
using test::StyledChar;
using test::styled_text;
using test::styles_text;

std::string parent_text(const TreeParentId& p) {
  switch (p.kind()) {
    case TreeParentId::Kind::Node: return debug_string(p.id());
    case TreeParentId::Kind::Root: return "root";
    case TreeParentId::Kind::Deleted: return "deleted";
    default: return "unexist";
  }
}

// A tree as its nodes' order under each parent, e.g. "root[A B] A[C]".
std::string tree_text(const std::function<std::vector<TreeID>(TreeParentId)>& children) {
  std::string out;
  std::vector<TreeParentId> parents{TreeParentId::root()};
  for (std::size_t i = 0; i < parents.size(); ++i) {
    std::vector<TreeID> kids = children(parents[i]);
    if (kids.empty()) continue;
    out += parent_text(parents[i]) + "[";
    for (TreeID kid : kids) {
      out += debug_string(kid) + " ";
      parents.push_back(TreeParentId::node(kid));
    }
    out += "] ";
  }
  return out;
}

enum class Root { Order, Cues, Meta, Count, Text, Outline, Other };
Root root_of(const ContainerID& id) {
  if (id == ContainerID::root("order", ContainerType::movable_list())) return Root::Order;
  if (id == ContainerID::root("cues", ContainerType::list())) return Root::Cues;
  if (id == ContainerID::root("meta", ContainerType::map())) return Root::Meta;
  if (id == ContainerID::root("count", ContainerType::counter())) return Root::Count;
  if (id == ContainerID::root("text", ContainerType::text())) return Root::Text;
  if (id == ContainerID::root("outline", ContainerType::tree())) return Root::Outline;
  return Root::Other;
}

// A list delta in its normal form against the list it applies to: neighbouring retains joined,
// a deletion and the insertions beside it joined into one replacement, values a replacement
// deletes and puts back unchanged at its start or end counted as kept (a local set of the value
// an element holds reports itself so), the closing retain left out.
std::string normal_list(const ListDelta& delta, const KelmList& before) {
  struct Part {
    std::uint64_t retain = 0;
    KelmList deleted, inserted;
  };
  std::vector<Part> parts;
  std::size_t i = 0;
  for (const auto& item : delta.items()) {
    if (item.is_retain()) {
      parts.push_back(Part{item.len, {}, {}});
      i += item.len;
      continue;
    }
    if (parts.empty() || parts.back().retain > 0) parts.emplace_back();
    for (std::uint64_t k = 0; k < item.del && i < before.size(); ++k) parts.back().deleted.push_back(before[i++]);
    for (const KelmValue& v : item.value) parts.back().inserted.push_back(v);
  }
  std::string out;
  std::uint64_t retain = 0;
  for (const Part& part : parts) {
    if (part.retain > 0) {
      retain += part.retain;
      continue;
    }
    std::size_t head = 0, tail = 0;
    const std::size_t d = part.deleted.size(), n = part.inserted.size();
    while (head < d && head < n && part.deleted[head] == part.inserted[head]) ++head;
    while (tail < d - head && tail < n - head && part.deleted[d - 1 - tail] == part.inserted[n - 1 - tail]) ++tail;
    retain += head;
    if (d - head - tail == 0 && n - head - tail == 0) {
      retain += tail;
      continue;
    }
    if (retain > 0) out += "r" + std::to_string(retain) + " ";
    out += "d" + std::to_string(d - head - tail) + "i[";
    for (std::size_t k = head; k < n - tail; ++k) out += debug_string(part.inserted[k]) + ",";
    out += "] ";
    retain = tail;
  }
  return out;
}

// A text delta in its normal form: neighbouring retains of equal attributes joined, replacements
// joined, a closing retain without attributes left out.
std::string normal_text(const TextDelta& delta) {
  std::vector<std::pair<std::string, std::uint64_t>> retains;  // attributes, length
  std::string out;
  std::uint64_t del = 0;
  std::string inserted;
  auto close_retains = [&] {
    for (const auto& [attrs, len] : retains) out += "r" + std::to_string(len) + attrs + " ";
    retains.clear();
  };
  auto close_replace = [&] {
    if (del == 0 && inserted.empty()) return;
    out += "d" + std::to_string(del) + "i'" + inserted + "' ";
    del = 0;
    inserted.clear();
  };
  for (const auto& item : delta.items()) {
    if (item.is_retain()) {
      close_replace();
      const std::string attrs = styles_text(item.attr.styles);
      if (!retains.empty() && retains.back().first == attrs) {
        retains.back().second += item.len;
      } else {
        retains.emplace_back(attrs, item.len);
      }
      continue;
    }
    close_retains();
    std::map<std::string, KelmValue> styles;
    for (const auto& [key, value] : item.attr.styles) {
      if (!value.is_null()) styles.emplace(key, value);
    }
    for (char c : item.value.bytes()) inserted += c + styles_text(styles);
    del += item.del;
  }
  close_replace();
  if (!retains.empty() && retains.back().first == "{}") retains.pop_back();
  close_retains();
  return out;
}

std::string tree_item_text(const TreeDiffItem& item) {
  const std::string target = debug_string(item.target);
  switch (item.kind) {
    case TreeDiffItem::Kind::Create:
      return "create " + target + " at " + parent_text(item.parent) + "/" + std::to_string(item.index);
    case TreeDiffItem::Kind::Move:
      return "move " + target + " from " + parent_text(item.old_parent) + "/" + std::to_string(item.old_index) + " to " +
             parent_text(item.parent) + "/" + std::to_string(item.index);
    default:
      return "delete " + target + " from " + parent_text(item.old_parent) + "/" + std::to_string(item.old_index);
  }
}

// What the events of one peer say its containers hold, built up from nothing. The tree's
// children lists are kept by parent; a node's subtree leaves with it.
struct Shadow : test::RootShadow {
  std::map<std::string, std::vector<TreeID>> tree;  // live children by parent
  std::map<std::string, std::string> child_texts;   // the map's child texts by container id
  std::map<std::string, KelmMap> node_metas;        // the tree nodes' metadata maps by container id
  std::string fault;                                // an event the shadow could not take

  // A node leaves with its whole subtree; one coming back reports its children again.
  void drop_subtree(TreeID node) {
    auto kids = tree.find(debug_string(node));
    if (kids == tree.end()) return;
    std::vector<TreeID> gone = std::move(kids->second);
    tree.erase(kids);
    for (TreeID kid : gone) drop_subtree(kid);
  }

  void apply_tree(const TreeDiff& diff) {
    for (const TreeDiffItem& item : diff) {
      if (item.kind != TreeDiffItem::Kind::Create) {
        std::vector<TreeID>& from = tree[parent_text(item.old_parent)];
        if (item.old_index >= from.size() || from[item.old_index] != item.target) {
          fault = "no such node: " + tree_item_text(item);
          return;
        }
        from.erase(from.begin() + static_cast<std::ptrdiff_t>(item.old_index));
      }
      if (item.kind == TreeDiffItem::Kind::Delete) {
        drop_subtree(item.target);
        continue;
      }
      std::vector<TreeID>& to = tree[parent_text(item.parent)];
      if (item.index > to.size()) {
        fault = "index past the end: " + tree_item_text(item);
        return;
      }
      to.insert(to.begin() + static_cast<std::ptrdiff_t>(item.index), item.target);
    }
  }

  void apply(const ContainerID& id, const ExternalDiff& diff) {
    switch (root_of(id)) {
      case Root::Order:
      case Root::Cues:
        if (!test::apply_list_delta(root_of(id) == Root::Order ? order : cues, std::get<ListDelta>(diff))) {
          fault = "list delta past the end";
        }
        break;
      case Root::Meta: test::apply_map_delta(meta, std::get<ResolvedMapDelta>(diff)); break;
      case Root::Count: count += std::get<CounterDiff>(diff).delta; break;
      case Root::Text:
        if (!test::apply_text_delta(text, std::get<TextDelta>(diff))) fault = "text delta past the end";
        break;
      case Root::Outline: apply_tree(std::get<TreeDiff>(diff)); break;
      case Root::Other: {
        if (const auto* entries = std::get_if<ResolvedMapDelta>(&diff)) {
          test::apply_map_delta(node_metas[debug_string(id)], *entries);
          break;
        }
        const auto* delta = std::get_if<TextDelta>(&diff);
        if (!delta) {
          fault = "an event of an unknown container " + debug_string(id);
          break;
        }
        std::string& child = child_texts[debug_string(id)];
        std::string next;
        std::size_t i = 0;
        for (const auto& item : delta->items()) {
          if (i + (item.is_retain() ? item.len : item.del) > child.size()) {
            fault = "child text delta past the end";
            return;
          }
          if (item.is_retain()) {
            next += child.substr(i, item.len);
            i += item.len;
            continue;
          }
          next += std::string(item.value.bytes());
          i += item.del;
        }
        child = next + child.substr(i);
        break;
      }
    }
  }

  // What the shadow holds of a child container.
  std::string content(const ContainerID& id) const {
    const std::string key = debug_string(id);
    if (auto text_found = child_texts.find(key); text_found != child_texts.end()) return "'" + text_found->second + "'";
    if (auto meta_found = node_metas.find(key); meta_found != node_metas.end()) {
      std::string out = "{";  // in key order: a hash map's order depends on its history
      for (const auto& [k, v] : std::map<std::string, KelmValue>(meta_found->second.begin(), meta_found->second.end())) {
        out += k + "=" + debug_string(v) + ";";
      }
      return out + "}";
    }
    return "nothing";
  }
  // What a child shows when its whole content comes in.
  std::string brought_back(const ContainerID& id, const ExternalDiff& whole) const {
    Shadow fresh;
    fresh.apply(id, whole);
    return fresh.fault.empty() ? fresh.content(id) : "fault: " + fresh.fault;
  }

  // The map as its deep value shows it: child texts by their shadows.
  KelmValue meta_deep() const {
    KelmMap out;
    for (const auto& [key, v] : meta) {
      if (!v.is_container()) {
        out.emplace(key, v);
        continue;
      }
      auto child = child_texts.find(debug_string(v.as_container()));
      out.emplace(key, KelmValue::string(child == child_texts.end() ? "" : child->second));
    }
    return KelmValue::map(std::move(out));
  }

  std::vector<TreeID> children(TreeParentId parent) const {
    auto found = tree.find(parent_text(parent));
    return found == tree.end() ? std::vector<TreeID>{} : found->second;
  }

  // Where a node stands: its parent and index, or "gone".
  std::string place(TreeID node) const {
    for (const auto& [parent, kids] : tree) {
      for (std::size_t k = 0; k < kids.size(); ++k) {
        if (kids[k] == node) return parent + "/" + std::to_string(k);
      }
    }
    return "gone";
  }

  // A tree diff as the places it gives the nodes it names, nodes that end where they stood
  // left out: a checkout takes back and puts forward again the nodes of every op above the
  // first Lamport time where the versions differ, and reports a move that changes nothing.
  std::string normal_tree(const TreeDiff& diff) const {
    Shadow after = *this;
    after.apply_tree(diff);
    if (!after.fault.empty()) return "fault: " + after.fault;
    std::map<TreeID, std::string> moved;
    for (const TreeDiffItem& item : diff) {
      const std::string from = place(item.target), to = after.place(item.target);
      if (from != to) moved[item.target] = from + " -> " + to;
    }
    std::string out;
    for (const auto& [node, move] : moved) out += debug_string(node) + " " + move + "; ";
    return out;
  }

  // A container's diff in its normal form, "" when it changes nothing here. A map entry that
  // sets what the key holds already changes nothing (Linear mode records every key written).
  std::string normal(const ContainerID& id, const ExternalDiff& diff) const {
    if (const auto* list = std::get_if<ListDelta>(&diff)) return normal_list(*list, root_of(id) == Root::Order ? order : cues);
    if (const auto* text_delta = std::get_if<TextDelta>(&diff)) return normal_text(*text_delta);
    // A child brought back into view reports its whole content (the caller starts it afresh).
    if (const auto* counter = std::get_if<CounterDiff>(&diff)) {
      return counter->delta == 0 ? "" : debug_string(KelmValue(counter->delta));
    }
    if (const auto* tree_diff = std::get_if<TreeDiff>(&diff)) return normal_tree(*tree_diff);
    if (const auto* map = std::get_if<ResolvedMapDelta>(&diff)) {
      std::string out;
      const KelmMap* before = &meta;
      if (root_of(id) != Root::Meta) {
        auto found = node_metas.find(debug_string(id));
        static const KelmMap kEmpty;
        before = found == node_metas.end() ? &kEmpty : &found->second;
      }
      for (const auto& [key, entry] : *map) {
        auto held = before->find(key);
        const bool same = entry.value ? held != before->end() && held->second == *entry.value : held == before->end();
        if (!same) out += key + "=" + (entry.value ? debug_string(*entry.value) : std::string("deleted")) + " ";
      }
      return out;
    }
    return "unknown";
  }
};

// Every container's diff of one batch in its normal form, by container.
std::map<std::string, std::string> normal_batch(const Shadow& before, const DocEvent& e) {
  std::map<std::string, std::string> out;
  for (const ContainerDiffEvent& d : e.diffs) {
    if (d.whole && root_of(d.id) == Root::Other) {
      // A child brought back with its whole content: what it shows, unless it shows that already
      // (a checkout takes a tree's nodes back and puts them forward again, their metadata too).
      const std::string whole = before.brought_back(d.id, d.diff);
      if (whole != before.content(d.id)) out[debug_string(d.id)] += "whole content " + whole;
      continue;
    }
    std::string text = (d.whole ? "whole content " : "") + before.normal(d.id, d.diff);
    if (!text.empty()) out[debug_string(d.id)] += text;
  }
  return out;
}

std::string describe(const std::map<std::string, std::string>& batch) {
  std::string out;
  for (const auto& [id, diff] : batch) out += "  " + id + ": " + diff + "\n";
  return out;
}

// The mode an import of the batch's span is calculated in (Import, Linear, ...), for the tags.
int import_mode(Peer& p, const DocEvent& e) {
  std::lock_guard lock(p.doc->state_lock());
  const OpLog& log = p.doc->oplog_locked();
  std::optional<VersionVector> from_vv = log.dag().frontiers_to_vv(e.from);
  std::optional<VersionVector> to_vv = log.dag().frontiers_to_vv(e.to);
  if (!from_vv || !to_vv) return -1;
  auto between = oplog_changes_between(log, *from_vv, e.from, *to_vv, e.to, std::nullopt);
  return between ? int(between->mode) : -1;
}

// The reference for a batch: a state built afresh at the batch's start and moved to its end by
// the checkout diff between the two versions, with the events that gives.
base::Result<std::vector<DocEvent>, KelmError> reference_events(Peer& p, const DocEvent& e) {
  std::lock_guard lock(p.doc->state_lock());
  const OpLog& log = p.doc->oplog_locked();
  std::optional<VersionVector> from_vv = log.dag().frontiers_to_vv(e.from);
  std::optional<VersionVector> to_vv = log.dag().frontiers_to_vv(e.to);
  if (!from_vv || !to_vv) return base::Err(KelmError::not_found_error("an event's version is not in the op log"));
  DocumentState state(p.doc->arena(), 99);
  WF_TRY(DocumentDiff start, calc_document_diff(log, {}, {}, *from_vv, e.from));
  WF_TRY_VOID(state.apply_diff(std::move(start)));
  state.set_recording(true);
  WF_TRY(DocumentDiff move, calc_document_diff(log, *from_vv, e.from, *to_vv, e.to));
  move.by = e.by;
  WF_TRY_VOID(state.apply_diff(std::move(move)));
  return state.take_events();
}

// The batches the peer received since the last call, each against its reference and then into
// the shadow; the shadow then shows what a state built afresh at the peer's version holds.
// `kinds` gathers what the batches were: "local", "checkout", "import mode N".
void follow_events(Peer& p, Shadow& shadow, std::set<std::string>& kinds) {
  std::vector<DocEvent> batches;
  batches.swap(*p.received);
  for (const DocEvent& e : batches) {
    kinds.insert(e.by == TriggerKind::Local      ? std::string("local")
                 : e.by == TriggerKind::Checkout ? std::string("checkout")
                                                 : "import mode " + std::to_string(import_mode(p, e)));
    auto reference = reference_events(p, e);
    RC_ASSERT(reference.ok());
    std::map<std::string, std::string> expected;
    for (const DocEvent& r : *reference) {
      for (auto& [id, diff] : normal_batch(shadow, r)) expected[id] += diff;
    }
    const std::map<std::string, std::string> got = normal_batch(shadow, e);
    RC_LOG() << "batch by " << int(e.by) << " " << debug_string(e.from) << " -> " << debug_string(e.to) << "\n"
             << describe(got) << "reference\n" << describe(expected);
    RC_ASSERT(got == expected);
    for (const ContainerDiffEvent& d : e.diffs) {
      if (root_of(d.id) == Root::Other) {
        const char* kind = std::holds_alternative<TextDelta>(d.diff) ? "child text" : "node metadata";
        kinds.insert(std::string(kind) + (d.whole ? " brought back" : ""));
      }
      if (d.whole) {
        shadow.child_texts.erase(debug_string(d.id));
        shadow.node_metas.erase(debug_string(d.id));
      }
      shadow.apply(d.id, d.diff);
    }
    RC_LOG() << shadow.fault << "\n";
    RC_ASSERT(shadow.fault.empty());
  }
  Frontiers at;
  {
    std::lock_guard lock(p.doc->state_lock());
    at = p.doc->doc_state_locked().frontiers();
  }
  std::optional<VersionVector> vv;
  {
    std::lock_guard lock(p.doc->state_lock());
    vv = p.doc->oplog_locked().dag().frontiers_to_vv(at);
  }
  RC_ASSERT(vv.has_value());
  auto fresh = test::state_at(p, *vv, at);
  RC_ASSERT(fresh.ok());
  auto value = [&](const AttachedRef& ref) {
    auto v = fresh->get_value(ref.idx);
    return v ? *v : KelmValue::string("decode failure");
  };
  const KelmValue count = value(p.count.attached());
  RC_ASSERT(KelmValue::list(shadow.order) == value(p.order.attached()));
  RC_ASSERT(KelmValue::list(shadow.cues) == value(p.cues.attached()));
  RC_ASSERT(KelmValue::map(shadow.meta) == value(p.meta.attached()));
  RC_ASSERT(count.is_double() && count.as_double() == shadow.count);
  RC_ASSERT(describe(shadow.text) == styled_text(*fresh, p.text.attached().idx));
  const std::string shown = tree_text([&](TreeParentId parent) { return p.outline.children(parent); });
  RC_LOG() << "tree " << shown << " shadow " << tree_text([&](TreeParentId parent) { return shadow.children(parent); })
           << "\n";
  RC_ASSERT(tree_text([&](TreeParentId parent) { return shadow.children(parent); }) == shown);
  std::vector<TreeID> live;
  for (const auto& [parent, kids] : shadow.tree) live.insert(live.end(), kids.begin(), kids.end());
  for (TreeID node : live) {
    const ContainerID meta_id = ContainerID::normal(node.id(), ContainerType::map());
    std::optional<ContainerIdx> idx = p.doc->arena().id_to_idx(meta_id);
    auto held = idx ? fresh->get_value(*idx) : base::Result<KelmValue, KelmError>(KelmValue::map({}));
    RC_ASSERT(held.ok());
    auto found = shadow.node_metas.find(debug_string(meta_id));
    const KelmValue shown = KelmValue::map(found == shadow.node_metas.end() ? KelmMap{} : found->second);
    RC_LOG() << "metadata of " << debug_string(node) << ": " << debug_string(shown) << " vs " << debug_string(*held) << "\n";
    RC_ASSERT(shown == *held);
  }
  const KelmValue deep = *fresh->get_root_deep_value();
  auto meta = deep.as_map().find("meta");
  RC_LOG() << "meta " << debug_string(shadow.meta_deep()) << " vs " << (meta == deep.as_map().end() ? "none" : debug_string(meta->second)) << "\n";
  RC_ASSERT(shadow.meta_deep() == (meta == deep.as_map().end() ? KelmValue::map({}) : meta->second));
  std::lock_guard lock(p.doc->state_lock());
  RC_ASSERT(deep == *p.doc->doc_state_locked().get_root_deep_value());
}

// A metadata entry of a live tree node.
base::Result<void, KelmError> node_meta_edit(Peer& p, const Step& s) {
  const std::vector<TreeID> nodes = test::live_nodes(p.outline);
  if (nodes.empty()) return {};
  return with_transaction(p.doc, [&](Transaction& t) -> base::Result<void, KelmError> {
    WF_TRY(MapHandler meta, p.outline.get_meta(nodes[step_index(s.a, nodes.size())]));
    return meta.insert(&t, std::string(1, char('x' + s.b % 2)), KelmValue(s.b % 4));
  });
}

// A map key that holds a child text: typed into when it is there, made when it is not.
base::Result<void, KelmError> child_text_edit(Peer& p, const Step& s) {
  return with_transaction(p.doc, [&](Transaction& t) -> base::Result<void, KelmError> {
    const std::string key(1, char('t' + s.a % 2));
    const KelmMap held = p.meta.get_value().as_map();
    auto found = held.find(key);
    if (found == held.end() || !found->second.is_container()) {
      WF_TRY(Handler child, p.meta.insert_container(&t, key, Handler(TextHandler())));
      (void)child;
      return {};
    }
    TextHandler child = *handler_for(p.doc, found->second.as_container()).get_if<TextHandler>();
    return child.insert(&t, step_index(s.b, child.len_unicode() + 1), std::string(1, char('A' + s.peer)));
  });
}

RC_GTEST_PROP(EventReferenceProperties, EveryBatchMatchesTheReferenceAndTheShadowsShowTheState, ()) {
  auto steps = *test::random_steps(40);
  // Before about one step in seven, its peer checks out a version it was at and comes back;
  // about one in seven makes or types into a child text of the map instead.
  // and about one in seven writes the metadata of a tree node.
  enum Extra { kNone, kCheckoutFirst, kChildText, kNodeMeta };
  auto extras = *rc::gen::container<std::vector<Extra>>(
      steps.size(),
      rc::gen::weightedElement<Extra>({{5, kNone}, {1, kCheckoutFirst}, {1, kChildText}, {1, kNodeMeta}}));
  std::vector<Peer> peers;
  peers.reserve(3);
  for (PeerID id : {1, 2, 3}) peers.emplace_back(id);
  std::vector<Shadow> shadows(3);
  std::set<std::string> kinds;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const Step& s = steps[k];
    const auto i = static_cast<std::size_t>(s.peer);
    Peer& p = peers[i];
    if (extras[k] == kCheckoutFirst) {
      const Frontiers to = p.seen[step_index(s.a + s.b, p.seen.size())];
      RC_LOG() << "peer " << i << " checks out " << debug_string(to) << " and back\n";
      RC_ASSERT(p.kelm.checkout(to).ok());
      follow_events(p, shadows[i], kinds);
      RC_ASSERT(p.kelm.checkout_to_latest().ok());
      follow_events(p, shadows[i], kinds);
    }
    auto done = extras[k] == kChildText ? child_text_edit(p, s)
                : extras[k] == kNodeMeta  ? node_meta_edit(p, s)
                                          : test::run(peers, s);
    RC_LOG() << "step peer " << s.peer << " action " << s.action << " a " << s.a << " b " << s.b << ": "
             << (done ? "ok" : done.error().to_string()) << "\n";
    RC_ASSERT(done.ok());
    follow_events(p, shadows[i], kinds);
    p.seen.push_back(p.kelm.oplog_frontiers());
  }
  const ContainerIdx text_idx = peers[0].text.attached().idx;
  auto marks = [&](Peer& p) {
    std::lock_guard lock(p.doc->state_lock());
    return styled_text(p.doc->doc_state_locked(), text_idx);
  };
  test::check_there_and_back(peers, [&](DocumentState& x, DocumentState& y) {
    return styled_text(x, text_idx) == styled_text(y, text_idx);
  });
  follow_events(peers[0], shadows[0], kinds);
  // Everyone takes everything: equal values and equal marks.
  RC_ASSERT(peers[1].take_from(peers[0]).ok());
  RC_ASSERT(peers[2].take_from(peers[0]).ok());
  for (std::size_t i = 1; i < 3; ++i) follow_events(peers[i], shadows[i], kinds);
  std::vector<std::string> shown_marks;
  for (Peer& p : peers) shown_marks.push_back(marks(p));
  for (std::size_t i = 1; i < 3; ++i) {
    auto mine = peers[i].kelm.get_deep_value(), first = peers[0].kelm.get_deep_value();
    RC_ASSERT(mine.ok() && first.ok());
    RC_LOG() << "peer " << i << ": " << debug_string(*mine) << "\npeer 0: " << debug_string(*first) << "\n";
    RC_ASSERT(test::without_empty_roots(*mine) == test::without_empty_roots(*first));
    RC_ASSERT(shown_marks[i] == shown_marks[0]);
  }
  for (const std::string& kind : kinds) RC_TAG(kind);
}

}  // namespace
}  // namespace kelm::event_reference_properties_test
