/*
 * Composes two recorded diffs of one container item, oldest first. compose_diff_variant hands
 * event diffs to compose_diff and folds internal diffs of the same alternative in place. Raw lists
 * go through compose_list_raw_diff, which walks the newer diff and consumes the older one's output
 * piece by piece, with take_front cutting runs and push joining them.
 */
#include "kelm/event/diff_variant.hpp"

#include <algorithm>
#include <deque>

#include "kelm/delta/delta_compose.hpp"

namespace kelm {

namespace {

std::uint64_t item_len(const ListRawItem& item) {
  return item.kind == ListRawItem::Kind::Insert ? item.insert_count() : item.n;
}

// The first n units of item; the rest stays in item.
ListRawItem take_front(ListRawItem& item, std::uint64_t n) {
  // The copy becomes the front and the original is shortened in place. Callers pass n smaller than
  // the item's length, so neither part is empty.
  ListRawItem front = item;
  if (item.kind == ListRawItem::Kind::Insert) {
    const auto k = static_cast<std::uint32_t>(n);
    front.end = front.start + k;
    item.start += k;
    // The id advances with the range, so the remaining elements keep their own ids: an insert at
    // start 4 with counter 20, cut at 2, leaves start 6 with counter 22.
    item.id.counter += static_cast<Counter>(k);
    item.id.lamport += k;
  } else {
    front.n = n;
    item.n -= n;
  }
  return front;
}

void push(ListRawDiff& out, ListRawItem item) {
  if (item_len(item) == 0) return;
  // Adjacent retains or deletes join by adding lengths. Inserts stay apart, as each has its own
  // range and id.
  if (!out.empty() && item.kind != ListRawItem::Kind::Insert && out.back().kind == item.kind) {
    out.back().n += item.n;
    return;
  }
  out.push_back(std::move(item));
}

}  // namespace

// For example, an insert of 3 followed by retain 1, delete 1 gives two inserts of 1: the first
// element, and the third with its start and counter moved on by 2.
ListRawDiff compose_list_raw_diff(const ListRawDiff& first, const ListRawDiff& second) {
  std::deque<ListRawItem> rest(first.begin(), first.end());
  ListRawDiff out;
  // Takes up to n units of first's output (its retains and inserts); its deletes pass through.
  auto next_of_first = [&](std::uint64_t n) -> std::optional<ListRawItem> {
    // These elements are absent from first's output, so passing their deletes through uses up none
    // of second's length.
    while (!rest.empty() && rest.front().kind == ListRawItem::Kind::Delete) {
      push(out, rest.front());
      rest.pop_front();
    }
    if (rest.empty()) return std::nullopt;
    ListRawItem& front = rest.front();
    if (item_len(front) <= n) {
      ListRawItem whole = front;
      rest.pop_front();
      return whole;
    }
    return take_front(front, n);
  };
  for (const ListRawItem& op : second) {
    if (op.kind == ListRawItem::Kind::Insert) {
      // An insert consumes nothing of first, so it lands before any deletes of first still waiting
      // in rest.
      push(out, op);
      continue;
    }
    std::uint64_t left = op.n;
    while (left > 0) {
      std::optional<ListRawItem> piece = next_of_first(left);
      if (!piece) {  // past first's end the source itself is retained or deleted
        push(out, op.kind == ListRawItem::Kind::Retain ? ListRawItem::retain(left) : ListRawItem::remove(left));
        break;
      }
      // The length is read before the piece may be moved into out below.
      left -= item_len(*piece);
      if (op.kind == ListRawItem::Kind::Retain) {
        push(out, std::move(*piece));
      } else if (piece->kind == ListRawItem::Kind::Retain) {
        push(out, ListRawItem::remove(piece->n));
      }
      // An insert of first that second deletes leaves nothing.
    }
  }
  // What second did not reach stands as it was, including the remainder of an item that was cut.
  for (ListRawItem& item : rest) push(out, std::move(item));
  while (!out.empty() && out.back().kind == ListRawItem::Kind::Retain) out.pop_back();
  return out;
}

base::Result<DiffVariant, DiffVariant> compose_diff_variant(DiffVariant first, DiffVariant second) {
  if (auto* a = std::get_if<Diff>(&first)) {
    auto* b = std::get_if<Diff>(&second);
    if (!b) return base::Err(std::move(first));
    auto composed = compose_diff(std::move(*a), std::move(*b));
    // compose_diff returns the older diff in its error, so it is wrapped again for the caller
    // after the move above.
    if (!composed) return base::Err(DiffVariant(std::move(composed.error())));
    return DiffVariant(std::move(*composed));
  }
  auto* a = std::get_if<InternalDiff>(&first);
  auto* b = std::get_if<InternalDiff>(&second);
  // Equal indexes make the std::get calls on b below valid.
  if (!a || !b || a->index() != b->index()) return base::Err(std::move(first));
  if (auto* list = std::get_if<ListRawDiff>(a)) {
    *list = compose_list_raw_diff(*list, std::get<ListRawDiff>(*b));
  } else if (auto* text = std::get_if<ChunkDelta>(a)) {
    delta_rope_compose(*text, std::get<ChunkDelta>(*b));
  } else if (auto* map = std::get_if<MapDelta>(a)) {
    compose_map_delta(*map, std::get<MapDelta>(*b));
  } else if (auto* tree = std::get_if<TreeDelta>(a)) {
    auto& more = std::get<TreeDelta>(*b);
    tree->insert(tree->end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  } else {
    return base::Err(std::move(first));
  }
  return first;
}

}  // namespace kelm
