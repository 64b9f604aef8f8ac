/*
 * Moves a container from its encoded record to its decoded state, and answers reads from whichever
 * of the two form_ holds. Reads call decode_value first, which leaves most kinds lazy but turns a
 * tree into a decoded state, so the form is looked up again after it. Changes go through
 * state_mut, which runs decode_state and clears flushed. A new form is assigned only after its
 * decoding succeeded, and encode returns the stored bytes or writes the state anew.
 */
#include "kelm/container_state/container_wrapper.hpp"

#include "kelm/container/list/list_state_codec.hpp"
#include "kelm/container/map/map_state_codec.hpp"
#include "kelm/container/movable_list/movable_list_state_codec.hpp"
#include "kelm/container/richtext/state/richtext_encoding.hpp"
#include "kelm/container/tree/tree_state_codec.hpp"
#include "kelm/container_state/container_record.hpp"
#include "kelm/core/mergeable_child.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/delta/string_slice.hpp"
#include "kelm/state_frame/container_frame.hpp"

namespace kelm {

namespace {

// Lifts a kind's own decode result into the variant; an error passes through as it is.
template <class S>
base::Result<ContainerState, KelmError> as_state(base::Result<S, KelmError> decoded) {
  if (!decoded.ok()) return base::Err(decoded.error());
  return ContainerState(std::move(*decoded));
}

// The state step by kind, given the value part already read and the bytes after it.
base::Result<ContainerState, KelmError> decode_state_part(ContainerType kind, const KelmValue& value,
                                                          BytesView state_part) {
  switch (kind.kind()) {
    case ContainerKind::Map: return as_state(decode_map_state(value, state_part));
    case ContainerKind::List: return as_state(decode_list_state(value, state_part));
    case ContainerKind::MovableList: return as_state(decode_movable_list_state(value, state_part));
    case ContainerKind::Text: return as_state(decode_richtext_state(value, state_part));
    case ContainerKind::Counter: return as_state(decode_counter_state(value, state_part));
    // An unknown container keeps neither its value nor the bytes after it.
    case ContainerKind::Unknown: return ContainerState(UnknownState{});
    case ContainerKind::Tree: break;
  }
  // decode_state returns as soon as decode_value has decoded a tree, so no tree gets this far.
  panic("internal error: entered unreachable code: a tree decodes in its value step");
}

// A tree's record body is its whole state.
base::Result<ContainerState, KelmError> decode_tree_record(const EncodedContainer& encoded, PeerID tree_seed) {
  // Both bytes and value_offset must be set; decode_value sees to that before calling.
  const BytesView record(*encoded.bytes);
  return as_state(decode_tree_state(record.subspan(static_cast<std::size_t>(*encoded.value_offset)), tree_seed));
}

}  // namespace

base::Result<CounterState, KelmError> decode_counter_state(const KelmValue& value, BytesView state_part) {
  // A counter is complete in its value part, so leftover bytes make the record malformed. They may
  // come from outside and give an error, whereas a value of the wrong type is the caller's fault
  // and panics.
  if (!state_part.empty()) return base::Err(KelmError::decode_error("Decode counter state failed"));
  if (!value.is_double()) panic("internal error: entered unreachable code: a counter value is a double");
  return CounterState{value.as_double()};
}

KelmValue container_state_get_value(const ContainerState& state) {
  return std::visit(
      [](const auto& s) -> KelmValue {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, RichtextState>) {
          return KelmValue::string(s.to_string());
        } else if constexpr (std::is_same_v<S, MapState>) {
          return s.to_value();
        } else if constexpr (std::is_same_v<S, CounterState>) {
          return KelmValue(s.value);
        } else if constexpr (std::is_same_v<S, UnknownState>) {
          return KelmValue::null();
        } else {
          // Lists, movable lists and trees.
          return s.get_value();
        }
      },
      state);
}

// A value whose type does not fit a text, tree or counter counts as not empty. A counter is judged
// by its total alone: one raised by 2.5 and lowered by 2.5 again reads as empty.
bool container_value_is_empty(ContainerType kind, const KelmValue& value) {
  switch (kind.kind()) {
    case ContainerKind::Text: return value.is_string() && value.as_string().empty();
    case ContainerKind::Tree: return value.is_list() && value.as_list().empty();
    case ContainerKind::Counter: return value.is_double() && value.as_double() == 0.0;
    case ContainerKind::Map:
    case ContainerKind::List:
    case ContainerKind::MovableList:
      // These three kinds share one test on the value's own shape; a null or a number is not
      // empty.
      if (value.is_binary()) return value.as_binary().empty();
      if (value.is_string()) return value.as_string().empty();
      if (value.is_list()) return value.as_list().empty();
      if (value.is_map()) return value.as_map().empty();
      return false;
    case ContainerKind::Unknown: break;
  }
  return false;
}

base::Result<std::uint64_t, KelmError> container_header_len(BytesView record) {
  WF_TRY(ContainerFrameHeader header, read_container_frame_header(record));
  return std::uint64_t(header.header_len);
}

bool is_mergeable_container(const SharedArena& arena, ContainerIdx idx) {
  std::optional<ContainerID> id = arena.idx_to_id(idx);
  // An index without an id stops at the first operand, so the id is only read when there is one.
  return id && split_mergeable_child_id(*id).has_value();
}

// ---- construction ----

base::Result<ContainerWrapper, KelmError> ContainerWrapper::from_bytes(std::shared_ptr<const Bytes> record) {
  // The record pointer must not be null. Only the header is checked here; a malformed body shows
  // up at the first decoding step that reaches it.
  WF_TRY(ContainerFrameHeader header, read_container_frame_header(*record));
  ContainerWrapper w;
  w.parent_ = std::move(header.parent);
  w.depth_ = header.depth;
  w.kind_ = header.type;
  EncodedContainer encoded;
  encoded.value_offset = header.header_len;
  encoded.bytes = std::move(record);
  w.form_ = std::move(encoded);
  // The wrapper matches its bytes, which encode relies on while the form is lazy.
  w.flushed = true;
  return w;
}

// flushed keeps its default of false, as there is no stored record behind this state yet.
ContainerWrapper ContainerWrapper::from_state(ContainerState state, ContainerType kind, std::uint64_t depth,
                                              std::optional<ContainerID> parent) {
  ContainerWrapper w;
  w.parent_ = std::move(parent);
  w.depth_ = depth;
  w.kind_ = kind;
  w.form_ = std::move(state);
  w.touched = true;
  return w;
}

ContainerWrapper ContainerWrapper::from_state(ContainerState state, ContainerIdx idx, const SharedArena& arena) {
  // parent_of stops with "InternalError: Parent is not registered" unless a loader is installed.
  std::optional<ContainerID> parent;
  if (std::optional<ContainerIdx> p = arena.parent_of(idx)) parent = arena.idx_to_id(*p);
  // Zero means the depth could not be told, so real depths start at 1.
  const std::uint32_t depth = arena.get_depth(idx);
  if (depth == 0) panic("InternalError: a container gets state only once its parent is known");
  return from_state(std::move(state), idx.container_type(), depth, std::move(parent));
}

bool ContainerWrapper::is_fully_decoded() const {
  const ContainerState* state = decoded_state();
  if (!state) return false;
  const auto* text = std::get_if<RichtextState>(state);
  // A text may be decoded and still not loaded, so holding a state is not enough for it.
  return !text || text->is_loaded();
}

// ---- decoding ----

base::Result<void, KelmError> ContainerWrapper::decode_value(PeerID tree_seed) {
  EncodedContainer* encoded = this->encoded();
  // Makes repeated calls free: a decoded wrapper or a value already read is left alone.
  if (!encoded || encoded->value) return {};
  if (!encoded->bytes) {
    // Without a record the container reads as empty; there is no state to decode later.
    encoded->value = LazyPlain{empty_value_of_kind(kind_)};
    // The offset only fills the field. With no bytes behind it this form serves value reads, while
    // decode_state would panic.
    encoded->state_offset = 0;
    encoded->value_size.reset();
    return {};
  }
  const BytesView record(*encoded->bytes);
  if (!encoded->value_offset) {
    auto len = container_header_len(record);
    // The same header was parsed when the wrapper was made, so a failure now is a broken invariant
    // and not bad input.
    if (!len) panic("internal error: a wrapper's header read when it was made");
    encoded->value_offset = *len;
  }
  if (kind_.kind() == ContainerKind::Tree) {
    WF_TRY(ContainerState tree, decode_tree_record(*encoded, tree_seed));
    // This destroys the EncodedContainer that encoded points to, so the function must return
    // without using it again. flushed is left as it was, because decoding changes no content.
    form_ = std::move(tree);
    touched = true;
    return {};
  }
  // The view runs to the end of the record, since the value's length is known only after decoding.
  // With value_offset 12 and 30 bytes consumed, the state part starts at 42.
  const BytesView value_part = record.subspan(static_cast<std::size_t>(*encoded->value_offset));
  WF_TRY(DecodedLazyValue part, decode_lazy_value(kind_, value_part));
  encoded->value = std::move(part.value);
  encoded->state_offset = *encoded->value_offset + part.consumed;
  // A size worked out before the value was held no longer fits.
  encoded->value_size.reset();
  return {};
}

base::Result<void, KelmError> ContainerWrapper::decode_state(PeerID tree_seed) {
  if (!is_lazy()) return {};
  WF_TRY_VOID(decode_value(tree_seed));
  // Fetched after decode_value, which may have replaced the form.
  EncodedContainer* encoded = this->encoded();
  if (!encoded) return {};  // a tree, decoded by its value step
  if (!encoded->bytes || !encoded->state_offset) panic("lazy container should have its record to decode");
  const BytesView record(*encoded->bytes);
  const KelmValue value = lazy_value_peek(*encoded->value);
  const BytesView state_part = record.subspan(static_cast<std::size_t>(*encoded->state_offset));
  WF_TRY(ContainerState state, decode_state_part(kind_, value, state_part));
  // Assigned last, so a refused state part leaves the lazy form and its value in place. It also
  // gives up this wrapper's share of the bytes, so the views into the record must not be used
  // below.
  form_ = std::move(state);
  touched = true;
  return {};
}

// Clears flushed whether or not the caller then changes anything, so use the read methods for
// plain reads. The pointer leads into form_ and is good only while the wrapper stays where it is
// and keeps that form.
base::Result<ContainerState*, KelmError> ContainerWrapper::state_mut(PeerID tree_seed) {
  WF_TRY_VOID(decode_state(tree_seed));
  ContainerState* state = decoded_state();
  if (!state) panic("internal error: entered unreachable code: ContainerWrapper state should be decoded");
  flushed = false;
  touched = true;
  return state;
}

// ---- reads ----

base::Result<KelmValue, KelmError> ContainerWrapper::get_value(PeerID tree_seed) {
  WF_TRY_VOID(decode_value(tree_seed));
  if (EncodedContainer* encoded = this->encoded()) {
    // Taking the value of a map not built yet builds it, so the remembered size is dropped first.
    if (auto* map = std::get_if<LazyMap>(&*encoded->value); map && !map->built) encoded->value_size.reset();
    return lazy_value_take(*encoded->value);
  }
  // A tree gets here even on its first read, as decode_value has just decoded it.
  touched = true;
  return container_state_get_value(*decoded_state());
}

base::Result<KelmValue, KelmError> ContainerWrapper::peek_value(PeerID tree_seed) const {
  if (const ContainerState* state = decoded_state()) return container_state_get_value(*state);
  const EncodedContainer& encoded = *this->encoded();
  if (encoded.value) return lazy_value_peek(*encoded.value);
  if (!encoded.bytes) return empty_value_of_kind(kind_);
  // Decodes in a throwaway wrapper sharing the same bytes. Nothing is kept, so each peek at an
  // unread value pays for the decoding again.
  return peek_record_value(encoded.bytes, tree_seed);
}

base::Result<LazyValue, KelmError> decode_record_lazy_value(BytesView record) {
  WF_TRY(ContainerFrameHeader header, read_container_frame_header(record));
  // Bytes after the value part are not looked at, so a record can pass here and still be refused
  // by decode_state.
  WF_TRY(DecodedLazyValue part, decode_lazy_value(header.type, record.subspan(header.header_len)));
  return std::move(part.value);
}

base::Result<std::optional<LazyMap>, KelmError> decode_map_record_entries(BytesView record) {
  WF_TRY(ContainerFrameHeader header, read_container_frame_header(record));
  // Tested before the value part is decoded, so records of other kinds cost only a header read.
  if (header.type.kind() != ContainerKind::Map) return std::optional<LazyMap>();
  WF_TRY(DecodedLazyValue part, decode_lazy_value(header.type, record.subspan(header.header_len)));
  auto* map = std::get_if<LazyMap>(&part.value);
  if (!map) return std::optional<LazyMap>();
  return std::optional<LazyMap>(std::move(*map));
}

base::Result<KelmValue, KelmError> peek_record_value(std::shared_ptr<const Bytes> record, PeerID tree_seed) {
  WF_TRY(ContainerWrapper reader, ContainerWrapper::from_bytes(std::move(record)));
  return reader.get_value(tree_seed);
}

base::Result<std::optional<KelmValue>, KelmError> ContainerWrapper::map_get(const std::string& key) {
  // The seed matters only to trees, so a map read can pass zero.
  WF_TRY_VOID(decode_value(0));
  if (const EncodedContainer* encoded = this->encoded()) {
    const auto* map = std::get_if<LazyMap>(&*encoded->value);
    // A map without a record holds a LazyPlain instead of a LazyMap, so it ends here and reads as
    // having no such key.
    if (!map) return std::optional<KelmValue>();
    auto it = map->entries.find(key);
    return it == map->entries.end() ? std::optional<KelmValue>() : std::optional<KelmValue>(it->second);
  }
  touched = true;
  const auto* map = std::get_if<MapState>(decoded_state());
  if (!map) panic("internal error: entered unreachable code: map read of another container kind");
  const KelmValue* value = map->get(key);
  return value ? std::optional<KelmValue>(*value) : std::optional<KelmValue>();
}

base::Result<std::vector<std::pair<std::string, KelmValue>>, KelmError> ContainerWrapper::map_entries() {
  std::vector<std::pair<std::string, KelmValue>> out;
  WF_TRY_VOID(decode_value(0));
  if (const EncodedContainer* encoded = this->encoded()) {
    if (const auto* map = std::get_if<LazyMap>(&*encoded->value)) out.assign(map->entries.begin(), map->entries.end());
    return out;
  }
  touched = true;
  const auto* map = std::get_if<MapState>(decoded_state());
  if (!map) panic("internal error: entered unreachable code: map read of another container kind");
  map->for_each_entry([&](const InternalString& key, const MapValue& entry) {
    // The state can hold keys whose entry has no value; those are left out.
    if (entry.value) out.emplace_back(std::string(key.view()), *entry.value);
  });
  return out;
}

base::Result<std::optional<KelmValue>, KelmError> ContainerWrapper::list_get(std::uint64_t index, PeerID tree_seed) {
  // While lazy, the whole list value is taken and then indexed, and an index past the end gives
  // none.
  if (is_lazy()) {
    WF_TRY(KelmValue value, get_value(tree_seed));
    if (!value.is_list() || index >= value.as_list().size()) return std::optional<KelmValue>();
    return std::optional<KelmValue>(value.as_list()[index]);
  }
  touched = true;
  ContainerState& state = *decoded_state();
  if (const auto* list = std::get_if<ListState>(&state)) {
    const ListElem* elem = index < list->len() ? list->get(index) : nullptr;
    return elem ? std::optional<KelmValue>(elem->v) : std::optional<KelmValue>();
  }
  if (const auto* moving = std::get_if<MovableListState>(&state)) {
    // Compared at 64 bits before the cast below: index 4294967296 would otherwise narrow to 0 and
    // return the first item.
    if (index >= moving->user_len()) return std::optional<KelmValue>();
    auto item = moving->user_item(static_cast<std::uint32_t>(index));
    // The item only names its element; the value is held by the element, hence the second lookup.
    const MovableListElement* elem = item ? moving->element(item->elem) : nullptr;
    return elem ? std::optional<KelmValue>(elem->value) : std::optional<KelmValue>();
  }
  return std::optional<KelmValue>();
}

base::Result<std::uint64_t, KelmError> ContainerWrapper::list_len(PeerID tree_seed) {
  if (is_lazy()) {
    WF_TRY(KelmValue value, get_value(tree_seed));
    // A value that is no list has length 0, matching the decoded path's last line.
    return std::uint64_t(value.is_list() ? value.as_list().size() : 0);
  }
  touched = true;
  ContainerState& state = *decoded_state();
  if (const auto* list = std::get_if<ListState>(&state)) return list->len();
  if (const auto* moving = std::get_if<MovableListState>(&state)) return std::uint64_t(moving->user_len());
  return std::uint64_t(0);
}

base::Result<std::optional<std::uint64_t>, KelmError> ContainerWrapper::text_len(TextUnit unit) {
  WF_TRY_VOID(decode_value(0));
  if (const EncodedContainer* encoded = this->encoded()) {
    const auto* text = std::get_if<LazyText>(&*encoded->value);
    if (!text) return std::optional<std::uint64_t>();
    // The units differ by character: a letter a followed by one character beyond U+FFFF is 5 in
    // Utf8, 3 in Utf16 and 2 in Unicode.
    switch (unit) {
      case TextUnit::Utf8: return std::optional<std::uint64_t>(text->text.as_string().size());
      case TextUnit::Utf16: return std::optional<std::uint64_t>(text->utf16_len);
      case TextUnit::Unicode: return std::optional<std::uint64_t>(text->unicode_len);
    }
  }
  touched = true;
  auto* text = std::get_if<RichtextState>(decoded_state());
  if (!text) panic("internal error: entered unreachable code: text read of another container kind");
  // Decoding may leave the text in its source form, so it is loaded before its length is asked.
  if (!text->is_loaded()) text->load();
  if (unit == TextUnit::Unicode) return std::optional<std::uint64_t>(text->len_unicode());
  // The other two units are counted on the full string, so on a decoded text they cost a pass over
  // all of it.
  const std::string s = text->to_string();
  return std::optional<std::uint64_t>(unit == TextUnit::Utf8 ? s.size() : utf16_len_of(s));
}

base::Result<std::optional<std::uint64_t>, KelmError> ContainerWrapper::text_len_utf8() {
  return text_len(TextUnit::Utf8);
}
base::Result<std::optional<std::uint64_t>, KelmError> ContainerWrapper::text_len_utf16() {
  return text_len(TextUnit::Utf16);
}
base::Result<std::optional<std::uint64_t>, KelmError> ContainerWrapper::text_len_unicode() {
  return text_len(TextUnit::Unicode);
}

bool ContainerWrapper::value_is_empty() {
  if (const ContainerState* state = decoded_state()) {
    return container_value_is_empty(kind_, container_state_get_value(*state));
  }
  // Unknown containers are never reported empty, in either form.
  if (kind_.is_unknown()) return false;
  EncodedContainer& encoded = *this->encoded();
  if (!encoded.value) return false;
  // As in get_value, the take below may build the map's value, which is why this method is not
  // const.
  if (auto* map = std::get_if<LazyMap>(&*encoded.value); map && !map->built) encoded.value_size.reset();
  return container_value_is_empty(kind_, lazy_value_take(*encoded.value));
}

Bytes ContainerWrapper::encode() const {
  if (const EncodedContainer* encoded = this->encoded()) {
    // While lazy, the bytes are the only content, so a cleared flushed would mean a change they do
    // not hold.
    if (!flushed || !encoded->bytes) panic("lazy container should be flushed");
    return *encoded->bytes;
  }
  // Decoding released the record, so even an unchanged state is encoded again here.
  return encode_container_record(*decoded_state(), kind_, depth_, parent_);
}

}  // namespace kelm
