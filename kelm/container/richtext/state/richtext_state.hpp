// The state of one text container: its text and the style anchors of its marks in document
// order. A state read from a snapshot stays a flat list of chunks (the source form) until an
// operation needs random access; then it becomes the rich-text rope with its style range map
// (the loaded form). Appending plain text to a source form whose marks are all closed keeps it.
//
//   kelm::RichtextState state;                       // empty, loaded
//   state.apply_local_op(IdFull{1, 0, 0}, insert);   // ListInsertText, ListDelete, StyleStart
//   WF_TRY_VOID(state.check_text_diff(diff));        // imported differences are checked first
//   kelm::TextJournal undo = state.record_text_journal(diff);
//   kelm::TextDelta event = state.apply_diff_and_convert(diff);
//   state.revert_text_journal(undo);                 // when the import is abandoned
//
// Positions are entity indexes: one per Unicode scalar value and one per anchor.
//
// check_text_diff refuses, beyond retains and deletes past the end, two imported differences
// that would leave a state its own snapshot could not hold or that would stop the process:
// - "text diff inserts ids beyond what a snapshot can store at P": a chunk or anchor whose ids
//   pass 2^31 - 1, which the snapshot's reader refuses, so a document that took it would export
//   a snapshot nobody can load;
// - "text diff ends style S at P without its start before it": an end anchor with no start
//   anchor of its style before it, which the style range map cannot place (it stopped the
//   process where it met one).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "kelm/change/op.hpp"
#include "kelm/container/richtext/richtext_rope.hpp"
#include "kelm/container/richtext/state/chunk_delta.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/delta/text_meta.hpp"

namespace kelm {

struct RichtextSource {
  struct StyleRange {
    SharedStyleOp style;
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // exclusive
  };
  std::vector<RichtextElement> chunks;
  std::vector<StyleRange> style_ranges;
  std::unordered_map<ID, std::uint64_t, IdHash> open_starts;
  std::uint64_t entity_len = 0;
  std::uint64_t unicode_len = 0;
};

// How to undo one applied difference, in the order of the difference.
struct TextJournalItem {
  enum class Kind : std::uint8_t { Reinsert, Remove };
  Kind kind = Kind::Remove;
  std::uint64_t pos = 0;
  std::vector<RichtextElement> removed;  // Reinsert
  std::uint64_t len = 0;                 // Remove
};
using TextJournal = std::vector<TextJournalItem>;

// Whether a difference of i changes and total delta length L is applied to a rope of n nodes by
// rebuilding it in one pass instead of edit by edit.
bool richtext_should_rebuild(std::uint64_t changes, std::uint64_t delta_len, std::uint64_t nodes);

// Whether the identifiers of an element fit what a snapshot's span table can carry: counters and
// Lamport times of every unit (and of a mark's end anchor) at most 2^31 - 1.
bool richtext_element_storable(const RichtextElement& elem);

// Two style ops are one mark when they are the same object or agree in every field.
bool same_style(const RichtextStyleOp& a, const RichtextStyleOp& b);

class RichtextState {
 public:
  RichtextState() : form_(RichtextRope{}) {}
  static RichtextState from_source(RichtextSource source);

  bool is_loaded() const { return form_.index() == 1; }
  // Builds the source form; an end anchor whose start is not open is a broken invariant.
  void push(RichtextElement elem);
  // Room for n more pushes, so a state decoded from its record grows its source once.
  void reserve(std::size_t n);
  void load();

  std::uint64_t len_entity() const;
  std::uint64_t len_unicode() const;
  std::string to_string() const;
  // Every chunk in document order, from either form, without loading.
  void for_each_element(const std::function<void(const RichtextElement&)>& f) const;
  const RichtextRope& rope();  // loads
  // The id of the text unit at an entity position (none on an anchor or past the end); loads.
  std::optional<ID> id_at_entity(std::uint64_t pos);

  base::Result<void, KelmError> check_text_diff(const ChunkDelta& diff) const;
  TextJournal record_text_journal(const ChunkDelta& diff);
  void apply_diff(const ChunkDelta& diff);
  TextDelta apply_diff_and_convert(const ChunkDelta& diff);
  // Local text inserts, deletes and marks; other kinds are routed here only by mistake.
  void apply_local_op(IdFull id, const OpContent& content);
  void revert_text_journal(const TextJournal& journal);

  std::uint64_t edit_counter() const { return edit_counter_; }

 private:
  RichtextSource& source() { return std::get<0>(form_); }
  const RichtextSource& source() const { return std::get<0>(form_); }
  RichtextRope& loaded() { return std::get<1>(form_); }
  const RichtextRope& loaded() const { return std::get<1>(form_); }
  bool try_append(const ChunkDelta& diff);
  void rebuild(const ChunkDelta& diff);
  void apply_incrementally(const ChunkDelta& diff);
  // Entity and event position of the start anchor of a style, searched from the beginning.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> find_style_start(const RichtextStyleOp& style) const;
  std::vector<RichtextElement> elements_in_range(std::uint64_t start, std::uint64_t len) const;

  std::variant<RichtextSource, RichtextRope> form_;
  std::uint64_t edit_counter_ = 0;
};

}  // namespace kelm
