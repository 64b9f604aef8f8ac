// ContainerWrapper: one container as the container store keeps it, either as its encoded record
// or as its decoded ContainerState, with its parent, depth and kind and the flags the store's
// eviction reads. Decoding is lazy and takes two steps: the value part alone answers value
// reads, map lookups, list reads and lengths and text lengths; the full state is built only
// when something needs it (a change, or a read the value cannot answer).
//
//   WF_TRY(auto w, kelm::ContainerWrapper::from_bytes(record));      // header read, nothing more
//   WF_TRY(auto cue, w.map_get("cue"));                              // value part only
//   WF_TRY(kelm::KelmValue whole, w.peek_value(seed));               // leaves w as it was
//   WF_TRY(kelm::ContainerState* s, w.state_mut(seed));              // full state, flushed off
//
// Forms only move forward: lazy without value, lazy with value, decoded; a tree goes straight
// to decoded, since its record holds no value part apart from its state. `flushed` stays true
// until the first change: a lazy wrapper always describes its bytes, and writing it back
// yields them unchanged. A record that does not decode is refused with its decode error and
// the wrapper stays as it was (a value already read stays).
//
// Our states do not carry their container's index; the index and the tree jitter seed are
// handed to the steps that need them instead of being stored in every state object.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "kelm/arena/shared_arena.hpp"
#include "kelm/container_state/container_state.hpp"
#include "kelm/container_state/lazy_value.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

class ContainerWrapper {
 public:
  // The header is read now ("Decode container state failed" when it does not read).
  static base::Result<ContainerWrapper, KelmError> from_bytes(std::shared_ptr<const Bytes> record);
  static base::Result<ContainerWrapper, KelmError> from_bytes(Bytes record) {
    return from_bytes(std::make_shared<const Bytes>(std::move(record)));
  }
  // A decoded state of the container `idx`: parent and depth from the arena. A parent the arena
  // does not know is none when it has a parent loader, else "InternalError: Parent is not
  // registered"; a depth it cannot tell is "InternalError: a container gets state only once its
  // parent is known" (both broken invariants of the caller).
  static ContainerWrapper from_state(ContainerState state, ContainerIdx idx, const SharedArena& arena);
  // The same with parent and depth given.
  static ContainerWrapper from_state(ContainerState state, ContainerType kind, std::uint64_t depth,
                                     std::optional<ContainerID> parent);

  const std::optional<ContainerID>& parent() const { return parent_; }
  std::uint64_t depth() const { return depth_; }
  ContainerType kind() const { return kind_; }
  bool is_lazy() const { return std::holds_alternative<EncodedContainer>(form_); }
  // The encoded form while lazy; null once decoded.
  const EncodedContainer* encoded() const { return std::get_if<EncodedContainer>(&form_); }
  EncodedContainer* encoded() { return std::get_if<EncodedContainer>(&form_); }
  // The decoded state; null while lazy.
  ContainerState* decoded_state() { return std::get_if<ContainerState>(&form_); }
  const ContainerState* decoded_state() const { return std::get_if<ContainerState>(&form_); }
  // Decoded, and a text state loaded too (a text state may keep its own source form).
  bool is_fully_decoded() const;

  // ---- the two decoding steps ----
  // The value part, when lazy and not read yet; a tree decodes its whole state here.
  base::Result<void, KelmError> decode_value(PeerID tree_seed);
  // The whole state; the record is released and `touched` set. Nothing when already decoded.
  base::Result<void, KelmError> decode_state(PeerID tree_seed);
  // The state for change: decoded, `flushed` cleared, `touched` set.
  base::Result<ContainerState*, KelmError> state_mut(PeerID tree_seed);

  // ---- reads, from whichever form is present ----
  base::Result<KelmValue, KelmError> get_value(PeerID tree_seed);
  // Never changes the wrapper: for readers that hold the store for reading only.
  base::Result<KelmValue, KelmError> peek_value(PeerID tree_seed) const;
  base::Result<std::optional<KelmValue>, KelmError> map_get(const std::string& key);
  base::Result<std::vector<std::pair<std::string, KelmValue>>, KelmError> map_entries();
  base::Result<std::optional<KelmValue>, KelmError> list_get(std::uint64_t index, PeerID tree_seed);
  base::Result<std::uint64_t, KelmError> list_len(PeerID tree_seed);
  // None when the container is no text.
  base::Result<std::optional<std::uint64_t>, KelmError> text_len_utf8();
  base::Result<std::optional<std::uint64_t>, KelmError> text_len_utf16();
  base::Result<std::optional<std::uint64_t>, KelmError> text_len_unicode();
  // Never decodes: a lazy wrapper whose value is not read yet is not empty.
  bool value_is_empty();

  // The record: the stored bytes unchanged while lazy, else the state written afresh.
  Bytes encode() const;

  // The container store's bookkeeping (its eviction queue and clock).
  std::uint64_t estimated_size = 0;
  std::uint64_t last_access = 0;
  bool flushed = false;
  bool queued = false;
  bool referenced = false;
  bool touched = false;

 private:
  ContainerWrapper() = default;
  enum class TextUnit : std::uint8_t { Utf8, Utf16, Unicode };
  base::Result<std::optional<std::uint64_t>, KelmError> text_len(TextUnit unit);

  std::optional<ContainerID> parent_;
  std::variant<EncodedContainer, ContainerState> form_;
  std::uint64_t depth_ = 0;
  ContainerType kind_;
};

// The value of a decoded state: lists their element values, a map its map value, a text its
// string, a tree its nested node list, a counter its double, an unknown container null.
KelmValue container_state_get_value(const ContainerState& state);
// The value part of a record (not a tree's: its record holds only its state).
base::Result<LazyValue, KelmError> decode_record_lazy_value(BytesView record);
// A map record's entries from its value part, for readers that go through them without
// building the value; none for a record of another kind.
base::Result<std::optional<LazyMap>, KelmError> decode_map_record_entries(BytesView record);
// The value of a record without keeping anything of it.
base::Result<KelmValue, KelmError> peek_record_value(std::shared_ptr<const Bytes> record, PeerID tree_seed);
// The length of a record's header, where its value part starts.
base::Result<std::uint64_t, KelmError> container_header_len(BytesView record);
// The counter's state step: its state part must be empty ("Decode counter state failed").
base::Result<CounterState, KelmError> decode_counter_state(const KelmValue& value, BytesView state_part);
// The emptiness rule by kind, on a container's value.
bool container_value_is_empty(ContainerType kind, const KelmValue& value);
// Whether the container is a mergeable child (a root whose name names a parent map and key);
// false for an index the arena does not hold.
bool is_mergeable_container(const SharedArena& arena, ContainerIdx idx);

}  // namespace kelm
