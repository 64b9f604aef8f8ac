// KelmError: how every fallible engine operation fails, with the exact texts users see.
//
//   return base::Err(kelm::KelmError::decode_error("Invalid ID format"));
//   err.kind() == kelm::KelmErrorKind::DecodeError;
//   err.to_string();      // "Decode error: (Invalid ID format)"
//   err.debug_string();   // DecodeError("Invalid ID format")
//
// One factory per variant, named after it. KelmTreeError travels inside TreeError;
// KelmEncodeError is what export reports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kelm/core/container_id.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/internal_string.hpp"

namespace kelm {

// KelmTreeError::to_string and debug_string each switch over these values without a default. A new
// enumerator needs a case in both, or its texts come out empty.
enum class KelmTreeErrorKind : std::uint8_t {
  CyclicMoveError,
  InvalidParent,
  TreeNodeParentNotFound,
  TreeNodeNotExist,
  IndexOutOfBound,
  FractionalIndexNotEnabled,
  TreeNodeDeletedOrNotExist,
};

// A small value made of a kind and the payload slots that kind uses. The constructor is private,
// so outside code gets one from a factory, which fills the slots that belong to its kind, or by
// copying an existing one.
class KelmTreeError {
 public:
  static KelmTreeError cyclic_move_error() { return KelmTreeError(KelmTreeErrorKind::CyclicMoveError); }
  static KelmTreeError invalid_parent() { return KelmTreeError(KelmTreeErrorKind::InvalidParent); }
  static KelmTreeError tree_node_parent_not_found(TreeID node);
  static KelmTreeError tree_node_not_exist(TreeID node);
  static KelmTreeError index_out_of_bound(std::uint64_t len, std::uint64_t index);
  static KelmTreeError fractional_index_not_enabled() {
    return KelmTreeError(KelmTreeErrorKind::FractionalIndexNotEnabled);
  }
  static KelmTreeError tree_node_deleted_or_not_exist(TreeID node);

  KelmTreeErrorKind kind() const { return kind_; }
  // Meaningful for the three kinds whose factories take a node. For the others it returns a
  // default-constructed TreeID, so check kind() first.
  TreeID node() const { return node_; }
  // Set by index_out_of_bound alone, as is index(). A zero from another kind does not mean that
  // the node has no children.
  std::uint64_t len() const { return len_; }
  std::uint64_t index() const { return index_; }
  std::string to_string() const;
  std::string debug_string() const;
  friend bool operator==(const KelmTreeError&, const KelmTreeError&) = default;

 private:
  // Taking a kind suppresses the implicit default constructor, so a class holding a KelmTreeError
  // member has to initialise it explicitly, as KelmError does.
  explicit KelmTreeError(KelmTreeErrorKind kind) : kind_(kind) {}
  KelmTreeErrorKind kind_;
  TreeID node_;
  std::uint64_t len_ = 0;
  std::uint64_t index_ = 0;
};

// As with the tree kinds, both text methods of KelmEncodeError switch over these values and return
// an empty string for one they do not handle.
enum class KelmEncodeErrorKind : std::uint8_t {
  FrontiersNotFound,
  ShallowSnapshotIncompatibleWithOldFormat,
  UnknownContainer,
  DecodeError,
  InternalError,
};

// Pairs a kind with a single string and is separate from KelmError, with no conversion between the
// two here. Kinds with a fixed message store an empty string, so equality between two of them
// rests on the kind.
class KelmEncodeError {
 public:
  static KelmEncodeError frontiers_not_found(std::string text) {
    return KelmEncodeError(KelmEncodeErrorKind::FrontiersNotFound, std::move(text));
  }
  static KelmEncodeError shallow_snapshot_incompatible_with_old_format() {
    return KelmEncodeError(KelmEncodeErrorKind::ShallowSnapshotIncompatibleWithOldFormat, {});
  }
  static KelmEncodeError unknown_container() {
    return KelmEncodeError(KelmEncodeErrorKind::UnknownContainer, {});
  }
  static KelmEncodeError decode_error(std::string text) {
    return KelmEncodeError(KelmEncodeErrorKind::DecodeError, std::move(text));
  }
  static KelmEncodeError internal_error(std::string text) {
    return KelmEncodeError(KelmEncodeErrorKind::InternalError, std::move(text));
  }
  KelmEncodeErrorKind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  std::string to_string() const;
  std::string debug_string() const;
  friend bool operator==(const KelmEncodeError&, const KelmEncodeError&) = default;

 private:
  KelmEncodeError(KelmEncodeErrorKind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  KelmEncodeErrorKind kind_;
  std::string text_;
};

// The caller's column where the compiler tells it: clang does, GCC 12 has no
// __builtin_COLUMN, and std::source_location is missing from clang 14 and Emscripten's libc++.
#if defined(__has_builtin)
#if __has_builtin(__builtin_COLUMN)
#define KELM_CALLER_COLUMN __builtin_COLUMN()
#endif
#endif
#ifndef KELM_CALLER_COLUMN
// Zero stands for an unknown column, which internal_encode_error_at takes as the sign to end the
// location after the line number. As a default argument the macro is evaluated where the call is
// written, like the file and line builtins beside it.
#define KELM_CALLER_COLUMN 0u
#endif

// An export's consistency fault, named with the place that found it: the message, " at ", the
// file, line and column (no column where the compiler cannot give it).
KelmEncodeError internal_encode_error_at(std::string_view message, const char* file = __builtin_FILE(),
                                         unsigned line = __builtin_LINE(), unsigned column = KELM_CALLER_COLUMN);

// Declaration order: the Debug order and the order of any table keyed by variant.
enum class KelmErrorKind : std::uint8_t {
  // Values count up from zero and index the name table in kelm_error_kind_name, so adding,
  // removing or moving an enumerator requires the same change there. A new one also needs a case
  // in KelmError::to_string, and in debug_string if it carries data.
  UnmatchedContext,
  DecodeVersionVectorError,
  DecodeError,
  DecodeDataCorruptionError,
  DecodeChecksumMismatchError,
  IncompatibleFutureEncodingError,
  JsError,
  LockError,
  DuplicatedTransactionError,
  NotFoundError,
  TransactionError,
  OutOfBound,
  UsedOpID,
  ConcurrentOpsWithSamePeerID,
  TreeError,
  ArgErr,
  AutoCommitNotStarted,
  StyleConfigMissing,
  Unknown,
  FrontiersNotFound,
  ImportWhenInTxn,
  MisuseDetachedContainer,
  NotImplemented,
  ReattachAttachedContainer,
  EditWhenDetached,
  UndoInvalidIdSpan,
  UndoWithDifferentPeerId,
  UndoGroupAlreadyStarted,
  InvalidJsonSchema,
  UTF8InUnicodeCodePoint,
  UTF16InUnicodeCodePoint,
  EndIndexLessThanStartIndex,
  InvalidRootContainerName,
  ImportUpdatesThatDependsOnOutdatedVersion,
  SwitchToVersionBeforeShallowRoot,
  ContainerDeleted,
  InvalidPeerID,
  ContainersNotFound,
  ImportUnsupportedEncodingMode,
};

// One flat class serves all variants: kind_ says which of the generic slots are in use, and the
// accessors are typed names for those slots. No accessor checks the kind, so the caller looks at
// kind() first and then calls the accessors that fit it.
class KelmError {
 public:
  // Both peers have the same type, so the order matters: the expected one, reported as the
  // container's, comes first.
  static KelmError unmatched_context(PeerID expected, PeerID found);
  static KelmError decode_version_vector_error() { return KelmError(KelmErrorKind::DecodeVersionVectorError); }
  static KelmError decode_error(std::string text);
  static KelmError decode_data_corruption_error() { return KelmError(KelmErrorKind::DecodeDataCorruptionError); }
  static KelmError decode_checksum_mismatch_error() { return KelmError(KelmErrorKind::DecodeChecksumMismatchError); }
  static KelmError incompatible_future_encoding_error(std::uint64_t version);
  static KelmError js_error(std::string text);
  static KelmError lock_error() { return KelmError(KelmErrorKind::LockError); }
  static KelmError duplicated_transaction_error() { return KelmError(KelmErrorKind::DuplicatedTransactionError); }
  static KelmError not_found_error(std::string text);
  static KelmError transaction_error(std::string text);
  static KelmError out_of_bound(std::uint64_t pos, std::uint64_t len, std::string info);
  static KelmError used_op_id(ID id);
  static KelmError concurrent_ops_with_same_peer_id(PeerID peer, Counter last_counter, Counter current);
  static KelmError tree_error(KelmTreeError error);
  static KelmError arg_err(std::string text);
  static KelmError auto_commit_not_started() { return KelmError(KelmErrorKind::AutoCommitNotStarted); }
  static KelmError style_config_missing(InternalString key);
  static KelmError unknown(std::string text);
  static KelmError frontiers_not_found(ID id);
  static KelmError import_when_in_txn() { return KelmError(KelmErrorKind::ImportWhenInTxn); }
  static KelmError misuse_detached_container(std::string_view method);
  static KelmError not_implemented(std::string_view what);
  static KelmError reattach_attached_container() { return KelmError(KelmErrorKind::ReattachAttachedContainer); }
  static KelmError edit_when_detached() { return KelmError(KelmErrorKind::EditWhenDetached); }
  static KelmError undo_invalid_id_span(ID id);
  static KelmError undo_with_different_peer_id(PeerID expected, PeerID actual);
  static KelmError undo_group_already_started() { return KelmError(KelmErrorKind::UndoGroupAlreadyStarted); }
  static KelmError invalid_json_schema() { return KelmError(KelmErrorKind::InvalidJsonSchema); }
  static KelmError utf8_in_unicode_code_point(std::uint64_t pos);
  static KelmError utf16_in_unicode_code_point(std::uint64_t pos);
  static KelmError end_index_less_than_start_index(std::uint64_t start, std::uint64_t end);
  static KelmError invalid_root_container_name() { return KelmError(KelmErrorKind::InvalidRootContainerName); }
  static KelmError import_updates_that_depends_on_outdated_version() {
    return KelmError(KelmErrorKind::ImportUpdatesThatDependsOnOutdatedVersion);
  }
  static KelmError switch_to_version_before_shallow_root() {
    return KelmError(KelmErrorKind::SwitchToVersionBeforeShallowRoot);
  }
  static KelmError container_deleted(ContainerID container);
  static KelmError invalid_peer_id() { return KelmError(KelmErrorKind::InvalidPeerID); }
  static KelmError containers_not_found(std::vector<ContainerID> containers);
  static KelmError import_unsupported_encoding_mode() {
    return KelmError(KelmErrorKind::ImportUnsupportedEncodingMode);
  }

  // DecodeError builders for the readers of stored container states and snapshots.
  static KelmError decode_error_peer_table_overflow(std::string_view context);
  static KelmError decode_error_lamport_overflow(std::string_view context);
  static KelmError decode_error_shallow_root_frontiers_missing();

  // MemoryLimitExceeded as Unknown: "MemoryLimitExceeded:kind=K,used=U,limit=L".
  static KelmError memory_limit_exceeded(std::string_view kind, std::uint64_t used, std::uint64_t limit);

  KelmErrorKind kind() const { return kind_; }
  // The owned or static text of the variants that carry one (empty otherwise).
  const std::string& text() const { return text_; }
  // UsedOpID, FrontiersNotFound, UndoInvalidIdSpan.
  ID id() const { return id_; }
  // UnmatchedContext, UndoWithDifferentPeerId: expected; found/actual. ConcurrentOps: peer.
  PeerID expected_peer() const { return n1_; }
  // Reads the same slot as len(), end() and last_counter(). On an error of another kind it returns
  // that kind's number reinterpreted as a peer, without any failure.
  PeerID found_peer() const { return n2_; }
  PeerID peer() const { return n1_; }
  // Converts the stored 64-bit pattern back to the signed counter, undoing the widening in
  // concurrent_ops_with_same_peer_id: 18446744073709551615 becomes -1 again.
  Counter last_counter() const { return static_cast<Counter>(n2_); }
  Counter current_counter() const { return static_cast<Counter>(n3_); }
  // OutOfBound: pos, len. UTF8/UTF16: pos. EndIndexLessThanStartIndex: start, end.
  // IncompatibleFutureEncodingError: version.
  std::uint64_t pos() const { return n1_; }
  std::uint64_t len() const { return n2_; }
  std::uint64_t start() const { return n1_; }
  std::uint64_t end() const { return n2_; }
  std::uint64_t version() const { return n1_; }
  // For a kind other than TreeError this returns the InvalidParent placeholder, which looks like a
  // real tree error, so kind() has to be checked beforehand.
  const KelmTreeError& tree() const { return tree_; }
  const InternalString& style_key() const { return key_; }
  // Valid for ContainerDeleted alone; for other kinds the pointer is null and must not be
  // dereferenced. The reference lives as long as some copy of the error still holds the
  // identifier.
  const ContainerID& container() const { return *container_; }
  // The same precondition applies, here with the kind ContainersNotFound.
  const std::vector<ContainerID>& containers() const { return *containers_; }

  // The Display text.
  std::string to_string() const;
  // Built from the variant's name and its payload. It shows values that to_string leaves out, such
  // as start and end: end_index_less_than_start_index(4, 2) gives "EndIndexLessThanStartIndex {
  // start: 4, end: 2 }".
  std::string debug_string() const;

  // Compares the identifiers behind the shared pointers by value, so errors built separately from
  // equal arguments are equal.
  friend bool operator==(const KelmError& a, const KelmError& b);

 private:
  explicit KelmError(KelmErrorKind kind) : kind_(kind) {}
  KelmErrorKind kind_;
  std::string text_;
  // Shared number slots, zero when unused. n1_ holds the expected peer, position, start or
  // version, n2_ the found peer, length, end or last counter, and n3_ the current counter.
  // Factory, accessors and text methods must agree on the slot for each kind.
  std::uint64_t n1_ = 0, n2_ = 0, n3_ = 0;
  ID id_;
  // A placeholder, needed because KelmTreeError has no default constructor. It is the same in all
  // errors that are not tree errors, so it does not affect their equality.
  KelmTreeError tree_ = KelmTreeError::invalid_parent();
  InternalString key_;
  // Null except for ContainerDeleted. The pointee is const because copies of an error share it, so
  // none of them can change what another reports.
  std::shared_ptr<const ContainerID> container_;
  // Null except for ContainersNotFound, where it is set even if the list is empty.
  std::shared_ptr<const std::vector<ContainerID>> containers_;
};

// The name of a variant as it appears in Debug forms ("DecodeError").
std::string_view kelm_error_kind_name(KelmErrorKind kind);

// "[" the identifiers' Debug forms separated by ", " "]".
std::string debug_string(const std::vector<ContainerID>& ids);

}  // namespace kelm
