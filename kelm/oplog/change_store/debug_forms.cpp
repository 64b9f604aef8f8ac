/*
 * Turns the change store's records into DebugForm trees, built from the small forms of their
 * parts. The form of a whole block nests the forms of its content, its parsed extent and its
 * parsed-bytes cache, and each parsed change goes through the change module's own debug_form. The
 * functions read the records without changing them or parsing any bytes.
 */
#include "kelm/oplog/change_store/debug_forms.hpp"

#include "kelm/change/debug_forms.hpp"

namespace kelm {
namespace {

using F = DebugForm;

// Prints a half-open range: start 0 and end 3 give "0..3", which covers 0, 1 and 2.
template <class T>
F range_form(T start, T end) {
  return F::atom(std::to_string(start) + ".." + std::to_string(end));
}

F changes_form(const std::vector<Change>& changes) {
  std::vector<F> items;
  items.reserve(changes.size());
  for (const Change& c : changes) items.push_back(debug_form(c));
  return F::list(std::move(items));
}

}  // namespace

// The encoded bytes are left out of the content's form: they say nothing a reader of a log can use.
DebugForm content_debug_form(const ChangesBlock& block) {
  // Both cases that print changes dereference block.changes, so content() must report Bytes
  // whenever no parsed changes are held. Both leaves the switch for the final return, which gives
  // the function a result on every path.
  switch (block.content()) {
    case BlockContent::Changes: return F::tuple("ChangesBlockContent::Changes", {changes_form(*block.changes)});
    case BlockContent::Bytes: return F::atom("ChangesBlockContent::Bytes");
    case BlockContent::Both: break;
  }
  return F::tuple("ChangesBlockContent::Both", {changes_form(*block.changes)});
}

DebugForm debug_form(const ParsedBytesCache& cache) {
  return F::tuple("ParsedBytesCache", {F::unsigned_number(cache.value)});
}

DebugForm debug_form(const ArenaExtent& extent) {
  return F::record("ArenaExtent", {{"containers", F::unsigned_number(extent.containers)},
                                   {"str_bytes", F::unsigned_number(extent.str_bytes)}});
}

DebugForm debug_form(const BlockBytes& bytes) {
  return F::record("ChangesBlockBytes", {{"len", F::unsigned_number(bytes.bytes().size())},
                                         {"checked", F::boolean(bytes.checked())}});
}

DebugForm debug_form(const ChangesBlock& block) {
  return F::record("ChangesBlock", {{"peer", F::unsigned_number(block.peer)},
                                    {"counter_range", range_form(block.counter_start, block.counter_end)},
                                    {"lamport_range", range_form(block.lamport_start, block.lamport_end)},
                                    {"estimated_size", F::unsigned_number(block.estimated_size)},
                                    {"flushed", F::boolean(block.flushed)},
                                    {"content", content_debug_form(block)},
                                    {"parsed_extent", debug_form(block.parsed_extent)},
                                    {"parsed_bytes", debug_form(block.parsed_bytes)}});
}

}  // namespace kelm
