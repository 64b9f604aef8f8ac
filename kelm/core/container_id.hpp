// Container kinds and identifiers.
//
//   kelm::ContainerType t = kelm::ContainerType::map();        // code 0, text "Map"
//   auto cues = kelm::ContainerID::root("cues", t);           // cid:root-cues:Map
//   auto list = kelm::ContainerID::normal(kelm::ID{12, 3}, kelm::ContainerType::list());
//   std::string text = kelm::to_string(list);                 // cid:3@12:List
//   kelm::Bytes b = kelm::container_id_to_bytes(list);        // 13 bytes
//   auto back = kelm::read_container_id(b);                   // Result<ContainerID, KelmError>
//
// A root container is named by text and kind; any other by the ID of the op that created it.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/internal_string.hpp"

namespace kelm {

class KelmError;

// The kinds in declaration order; Unknown keeps the code it was read with.
enum class ContainerKind : std::uint8_t { Text, Map, List, MovableList, Tree, Counter, Unknown };

class ContainerType {
 public:
  static constexpr ContainerType map() { return ContainerType(0); }
  static constexpr ContainerType list() { return ContainerType(1); }
  static constexpr ContainerType text() { return ContainerType(2); }
  static constexpr ContainerType tree() { return ContainerType(3); }
  static constexpr ContainerType movable_list() { return ContainerType(4); }
  static constexpr ContainerType counter() { return ContainerType(5); }
  // Codes 0 to 5 give the known kinds; any other code an Unknown kind with that code.
  static constexpr ContainerType from_code(std::uint8_t code) { return ContainerType(code); }

  constexpr ContainerType() = default;  // Map
  constexpr std::uint8_t code() const { return code_; }
  constexpr ContainerKind kind() const {
    switch (code_) {
      case 0: return ContainerKind::Map;
      case 1: return ContainerKind::List;
      case 2: return ContainerKind::Text;
      case 3: return ContainerKind::Tree;
      case 4: return ContainerKind::MovableList;
      case 5: return ContainerKind::Counter;
      default: return ContainerKind::Unknown;
    }
  }
  constexpr bool is_unknown() const { return code_ > 5; }
  // List, MovableList, Text and Tree hold positions; Map and Counter do not.
  constexpr bool is_list_like() const {
    return kind() == ContainerKind::List || kind() == ContainerKind::MovableList;
  }

  friend constexpr bool operator==(ContainerType a, ContainerType b) { return a.code_ == b.code_; }
  // Declaration order, then code.
  friend constexpr std::strong_ordering operator<=>(ContainerType a, ContainerType b) {
    if (auto c = a.kind() <=> b.kind(); c != 0) return c;
    return a.code_ <=> b.code_;
  }

 private:
  constexpr explicit ContainerType(std::uint8_t code) : code_(code) {}
  std::uint8_t code_ = 0;
};

// "Text", "Map", "List", "MovableList", "Tree", "Counter" or "Unknown(9)" (Debug is the same).
std::string to_string(ContainerType type);

// "Map"/"map", …, "MovableList"/"movableList", or "Unknown(k)" with k at most 255.
base::Result<ContainerType, KelmError> parse_container_type(std::string_view text);

class ContainerID {
 public:
  // A root identifier; the name is interned but not checked (see new_root for the checked form).
  static ContainerID root(std::string_view name, ContainerType type);
  static ContainerID root(InternalString name, ContainerType type);
  static ContainerID normal(ID id, ContainerType type);
  static ContainerID normal(PeerID peer, Counter counter, ContainerType type) {
    return normal(ID{peer, counter}, type);
  }

  ContainerID() = default;  // the root map with the empty name; only a placeholder

  bool is_root() const { return is_root_; }
  bool is_normal() const { return !is_root_; }
  ContainerType container_type() const { return type_; }
  // Root form only.
  const InternalString& name() const { return name_; }
  // Normal form only.
  PeerID peer() const { return peer_; }
  Counter counter() const { return counter_; }
  ID id() const { return ID{peer_, counter_}; }

  friend bool operator==(const ContainerID& a, const ContainerID& b) {
    if (a.is_root_ != b.is_root_ || a.type_ != b.type_) return false;
    return a.is_root_ ? a.name_ == b.name_ : (a.peer_ == b.peer_ && a.counter_ == b.counter_);
  }
  // Root before Normal; roots by name then kind, normal ones by peer, counter, kind.
  friend std::strong_ordering operator<=>(const ContainerID& a, const ContainerID& b);

 private:
  bool is_root_ = true;
  ContainerType type_;
  InternalString name_;
  PeerID peer_ = 0;
  Counter counter_ = 0;
};

struct ContainerIDHash {
  std::size_t operator()(const ContainerID& id) const;
};

// Not empty, not starting with the mergeable prefix U+1F91D ":", no "/" and no NUL.
bool is_valid_root_name(std::string_view name);
// A root identifier whose name is known good; stops on an invalid name.
ContainerID new_root(std::string_view name, ContainerType type);

// cid:root-NAME:KIND or cid:COUNTER@PEER:KIND.
std::string to_string(const ContainerID& id);
// Root("cues" Map) or Normal(List 3@12).
std::string debug_string(const ContainerID& id);
std::optional<ContainerID> parse_container_id(std::string_view text);

// Normal: kind code, peer u64 LE, counter i32 LE (13 bytes). Root: 0x80|code, LEB128 length, name.
Bytes container_id_to_bytes(const ContainerID& id);
void write_container_id(Bytes& out, const ContainerID& id);
// The whole input is one identifier; any malformed input is "Decode container id failed".
base::Result<ContainerID, KelmError> read_container_id(BytesView bytes);
// For bytes the engine wrote itself: stops when they do not decode.
ContainerID decode_container_id(BytesView bytes);

}  // namespace kelm

template <>
struct std::hash<kelm::ContainerID> : kelm::ContainerIDHash {};
