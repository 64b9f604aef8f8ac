// The display texts of the engine's errors. A tree node in a tree error's text is written in its
// debug form, "TreeID { peer: 99, counter: 5 }", as the error type's own table gives it, also
// where a tree handler's refusals name the node by its short text "5@99": every tree error, from
// a handler or an import, then names its node in one form.
#include "kelm/core/kelm_error.hpp"

namespace kelm {

namespace {
// Two exact overloads, unsigned and signed, keep peers and positions apart from counters. A plain
// 32-bit int would convert equally well to either and make the call ambiguous, so callers widen to
// a 64-bit type first.
std::string num(std::uint64_t n) { return std::to_string(n); }
std::string num(std::int64_t n) { return std::to_string(n); }
}  // namespace

// Sets the node alone; len_ and index_ keep their zero defaults. The defaulted operator== compares
// all four fields, so two errors built here are equal exactly when their nodes are.
KelmTreeError KelmTreeError::tree_node_parent_not_found(TreeID node) {
  KelmTreeError e(KelmTreeErrorKind::TreeNodeParentNotFound);
  e.node_ = node;
  return e;
}
KelmTreeError KelmTreeError::tree_node_not_exist(TreeID node) {
  KelmTreeError e(KelmTreeErrorKind::TreeNodeNotExist);
  e.node_ = node;
  return e;
}
// The length comes first here, while KelmError::out_of_bound takes the position first. Both
// parameters are std::uint64_t, so swapped arguments compile silently. index_out_of_bound(3, 5)
// displays "The index(5) should be <= the length of children (3)".
KelmTreeError KelmTreeError::index_out_of_bound(std::uint64_t len, std::uint64_t index) {
  KelmTreeError e(KelmTreeErrorKind::IndexOutOfBound);
  e.len_ = len;
  e.index_ = index;
  return e;
}
KelmTreeError KelmTreeError::tree_node_deleted_or_not_exist(TreeID node) {
  KelmTreeError e(KelmTreeErrorKind::TreeNodeDeletedOrNotExist);
  e.node_ = node;
  return e;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// newly added kind. Such a kind would otherwise fall through to the empty string at the end.
std::string KelmTreeError::to_string() const {
  switch (kind_) {
    case KelmTreeErrorKind::CyclicMoveError: return "`Cycle move` occurs when moving tree nodes.";
    case KelmTreeErrorKind::InvalidParent: return "The provided parent id is invalid";
    case KelmTreeErrorKind::TreeNodeParentNotFound:
      // The kelm:: qualifier is required: inside this class the plain name debug_string finds the
      // member function, which takes no argument and hides the namespace-level overloads.
      return "The parent of tree node is not found " + kelm::debug_string(node_);
    case KelmTreeErrorKind::TreeNodeNotExist: return "TreeID " + kelm::debug_string(node_) + " doesn't exist";
    case KelmTreeErrorKind::IndexOutOfBound:
      return "The index(" + num(index_) + ") should be <= the length of children (" + num(len_) + ")";
    case KelmTreeErrorKind::FractionalIndexNotEnabled:
      return "Fractional index is not enabled, you should enable it first by "
             "`KelmTree::set_enable_fractional_index`";
    case KelmTreeErrorKind::TreeNodeDeletedOrNotExist:
      return "TreeID " + kelm::debug_string(node_) + " is deleted or does not exist";
  }
  return {};
}

// Kinds without a payload print their bare name, node kinds wrap the node in parentheses, and the
// index kind prints named fields. For index_out_of_bound(3, 5) that is "IndexOutOfBound { len: 3,
// index: 5 }", with the length first, the reverse of the order in to_string.
std::string KelmTreeError::debug_string() const {
  switch (kind_) {
    case KelmTreeErrorKind::CyclicMoveError: return "CyclicMoveError";
    case KelmTreeErrorKind::InvalidParent: return "InvalidParent";
    case KelmTreeErrorKind::TreeNodeParentNotFound:
      return "TreeNodeParentNotFound(" + kelm::debug_string(node_) + ")";
    case KelmTreeErrorKind::TreeNodeNotExist: return "TreeNodeNotExist(" + kelm::debug_string(node_) + ")";
    case KelmTreeErrorKind::IndexOutOfBound:
      return "IndexOutOfBound { len: " + num(len_) + ", index: " + num(index_) + " }";
    case KelmTreeErrorKind::FractionalIndexNotEnabled: return "FractionalIndexNotEnabled";
    case KelmTreeErrorKind::TreeNodeDeletedOrNotExist:
      return "TreeNodeDeletedOrNotExist(" + kelm::debug_string(node_) + ")";
  }
  return {};
}

KelmEncodeError internal_encode_error_at(std::string_view message, const char* file, unsigned line, unsigned column) {
  return KelmEncodeError::internal_error(std::string(message) + " at " + file + ":" + std::to_string(line) +
                                         (column == 0 ? std::string() : ":" + std::to_string(column)));
}

// The stored text goes into the message unescaped, with parentheses for DecodeError and none for
// FrontiersNotFound or InternalError. The two fixed messages ignore text_, which their factories
// leave empty.
std::string KelmEncodeError::to_string() const {
  switch (kind_) {
    case KelmEncodeErrorKind::FrontiersNotFound: return "The frontiers are not found in this doc: " + text_;
    case KelmEncodeErrorKind::ShallowSnapshotIncompatibleWithOldFormat:
      return "Shallow snapshot incompatible with old snapshot format. Use new snapshot format or avoid "
             "shallow snapshots for storage.";
    case KelmEncodeErrorKind::UnknownContainer:
      return "Cannot export shallow snapshot with unknown container type. Please upgrade the Kelm version.";
    case KelmEncodeErrorKind::DecodeError: return "Decode error: (" + text_ + ")";
    case KelmEncodeErrorKind::InternalError: return "Export failed: " + text_;
  }
  return {};
}

// Unlike to_string, this passes the text through debug_quoted, so quotes or control characters
// inside it appear escaped and the end of the payload stays recognisable.
std::string KelmEncodeError::debug_string() const {
  switch (kind_) {
    case KelmEncodeErrorKind::FrontiersNotFound: return "FrontiersNotFound(" + debug_quoted(text_) + ")";
    case KelmEncodeErrorKind::ShallowSnapshotIncompatibleWithOldFormat:
      return "ShallowSnapshotIncompatibleWithOldFormat";
    case KelmEncodeErrorKind::UnknownContainer: return "UnknownContainer";
    case KelmEncodeErrorKind::DecodeError: return "DecodeError(" + debug_quoted(text_) + ")";
    case KelmEncodeErrorKind::InternalError: return "InternalError(" + debug_quoted(text_) + ")";
  }
  return {};
}

// Generates the factories whose whole payload is one string. The first argument is the function
// name and the second the KelmErrorKind enumerator; each result takes over the caller's string by
// move. A variant that also carries numbers or an id needs a handwritten factory like those below.
#define WF_TEXT_ERROR(fn, Kind)               \
  KelmError KelmError::fn(std::string text) { \
    KelmError e(KelmErrorKind::Kind);         \
    e.text_ = std::move(text);                \
    return e;                                 \
  }
WF_TEXT_ERROR(decode_error, DecodeError)
WF_TEXT_ERROR(js_error, JsError)
WF_TEXT_ERROR(not_found_error, NotFoundError)
WF_TEXT_ERROR(transaction_error, TransactionError)
WF_TEXT_ERROR(arg_err, ArgErr)
WF_TEXT_ERROR(unknown, Unknown)
#undef WF_TEXT_ERROR

KelmError KelmError::unmatched_context(PeerID expected, PeerID found) {
  // n1_ and n2_ are generic slots whose meaning depends on the kind. The expected peer goes into
  // n1_ and the found one into n2_, which is where expected_peer() and found_peer() read them;
  // undo_with_different_peer_id uses the same layout.
  KelmError e(KelmErrorKind::UnmatchedContext);
  e.n1_ = expected;
  e.n2_ = found;
  return e;
}
KelmError KelmError::incompatible_future_encoding_error(std::uint64_t version) {
  KelmError e(KelmErrorKind::IncompatibleFutureEncodingError);
  e.n1_ = version;
  return e;
}
KelmError KelmError::out_of_bound(std::uint64_t pos, std::uint64_t len, std::string info) {
  // The position goes into n1_ and the length into n2_, matching pos() and len(). Nothing here
  // checks that the position really exceeds the length; that decision belongs to the caller.
  KelmError e(KelmErrorKind::OutOfBound);
  e.n1_ = pos;
  e.n2_ = len;
  e.text_ = std::move(info);
  return e;
}
KelmError KelmError::used_op_id(ID id) {
  KelmError e(KelmErrorKind::UsedOpID);
  e.id_ = id;
  return e;
}
KelmError KelmError::concurrent_ops_with_same_peer_id(PeerID peer, Counter last_counter, Counter current) {
  // Counters are signed but the slots are unsigned, so each is widened through std::int64_t and
  // stored as its bit pattern. A counter of -1 is held as 18446744073709551615, and the readers
  // narrow it again to get -1 back.
  KelmError e(KelmErrorKind::ConcurrentOpsWithSamePeerID);
  e.n1_ = peer;
  e.n2_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(last_counter));
  e.n3_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(current));
  return e;
}
KelmError KelmError::tree_error(KelmTreeError error) {
  // The tree error is embedded by value, so its kind and node stay available through tree() after
  // wrapping, and both text methods delegate to it.
  KelmError e(KelmErrorKind::TreeError);
  e.tree_ = error;
  return e;
}
KelmError KelmError::style_config_missing(InternalString key) {
  KelmError e(KelmErrorKind::StyleConfigMissing);
  e.key_ = std::move(key);
  return e;
}
KelmError KelmError::frontiers_not_found(ID id) {
  KelmError e(KelmErrorKind::FrontiersNotFound);
  e.id_ = id;
  return e;
}
KelmError KelmError::misuse_detached_container(std::string_view method) {
  KelmError e(KelmErrorKind::MisuseDetachedContainer);
  // Copies the characters, so the error does not depend on the lifetime of the buffer behind the
  // view.
  e.text_ = std::string(method);
  return e;
}
KelmError KelmError::not_implemented(std::string_view what) {
  KelmError e(KelmErrorKind::NotImplemented);
  e.text_ = std::string(what);
  return e;
}
KelmError KelmError::undo_invalid_id_span(ID id) {
  KelmError e(KelmErrorKind::UndoInvalidIdSpan);
  e.id_ = id;
  return e;
}
KelmError KelmError::undo_with_different_peer_id(PeerID expected, PeerID actual) {
  KelmError e(KelmErrorKind::UndoWithDifferentPeerId);
  e.n1_ = expected;
  e.n2_ = actual;
  return e;
}
KelmError KelmError::utf8_in_unicode_code_point(std::uint64_t pos) {
  KelmError e(KelmErrorKind::UTF8InUnicodeCodePoint);
  e.n1_ = pos;
  return e;
}
KelmError KelmError::utf16_in_unicode_code_point(std::uint64_t pos) {
  KelmError e(KelmErrorKind::UTF16InUnicodeCodePoint);
  e.n1_ = pos;
  return e;
}
KelmError KelmError::end_index_less_than_start_index(std::uint64_t start, std::uint64_t end) {
  KelmError e(KelmErrorKind::EndIndexLessThanStartIndex);
  e.n1_ = start;
  e.n2_ = end;
  return e;
}
KelmError KelmError::container_deleted(ContainerID container) {
  KelmError e(KelmErrorKind::ContainerDeleted);
  // The identifier moves into a shared constant object. Copies of the error then share it instead
  // of duplicating it, and errors of other kinds carry just a null pointer. to_string,
  // debug_string and container() dereference it for this kind, so it has to be set here.
  e.container_ = std::make_shared<const ContainerID>(std::move(container));
  return e;
}
KelmError KelmError::containers_not_found(std::vector<ContainerID> containers) {
  KelmError e(KelmErrorKind::ContainersNotFound);
  // Uses the same shared constant storage as container_deleted. An empty list still produces a
  // non-null pointer, so formatting it gives "[]" and does not touch a null pointer.
  e.containers_ = std::make_shared<const std::vector<ContainerID>>(std::move(containers));
  return e;
}

// The result is an ordinary DecodeError, so kind() cannot tell it from other decoding failures;
// the difference lies in the text. Context "list" displays as "Decode error: (list: peer table
// byte length overflow)".
KelmError KelmError::decode_error_peer_table_overflow(std::string_view context) {
  return decode_error(std::string(context) + ": peer table byte length overflow");
}
KelmError KelmError::decode_error_lamport_overflow(std::string_view context) {
  return decode_error(std::string(context) + ": lamport overflow");
}
KelmError KelmError::decode_error_shallow_root_frontiers_missing() {
  return decode_error("decode_snapshot: shallow root frontiers are missing");
}
// There is no separate kind for this, so kind() returns Unknown and a caller has to recognise the
// text prefix. For ("heap", 120, 100) the text is
// "MemoryLimitExceeded:kind=heap,used=120,limit=100", and to_string wraps it in "Unknown Error
// (...)". Changing the prefix or the field order would break such matching.
KelmError KelmError::memory_limit_exceeded(std::string_view kind, std::uint64_t used, std::uint64_t limit) {
  return unknown("MemoryLimitExceeded:kind=" + std::string(kind) + ",used=" + num(used) +
                 ",limit=" + num(limit));
}

std::string debug_string(const std::vector<ContainerID>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // The separator goes before each element except the first, so an empty list gives "[]" and a
    // single one has no comma.
    if (i) out += ", ";
    out += debug_string(ids[i]);
  }
  return out + "]";
}

std::string KelmError::to_string() const {
  // These are computed before the switch for whatever kind the error has, but they mean counters
  // only for ConcurrentOpsWithSamePeerID. For other kinds the slots may hold a peer or a length,
  // and the values go unused.
  const std::int64_t last = static_cast<std::int64_t>(n2_), current = static_cast<std::int64_t>(n3_);
  switch (kind_) {
    case KelmErrorKind::UnmatchedContext:
      // The found peer is printed first, as the context's, and the expected one second, as the
      // container's. unmatched_context(1, 2) gives "Context's client_id(2) does not match
      // Container's client_id(1)".
      return "Context's client_id(" + num(n2_) + ") does not match Container's client_id(" + num(n1_) + ")";
    case KelmErrorKind::DecodeVersionVectorError:
      return "Decode error: Version vector error. Please provide correct version.";
    case KelmErrorKind::DecodeError: return "Decode error: (" + text_ + ")";
    case KelmErrorKind::DecodeDataCorruptionError:
      return "Decode error: The data is either corrupted or originates from an older version that is "
             "incompatible due to a breaking change.";
    case KelmErrorKind::DecodeChecksumMismatchError: return "Decode error: Checksum mismatch. The data is corrupted.";
    case KelmErrorKind::IncompatibleFutureEncodingError:
      return "Decode error: Encoding version \"" + num(n1_) +
             "\" is incompatible. Kelm's encoding is backward compatible but not forward compatible. "
             "Please upgrade the version of Kelm to support this version of the exported data.";
    case KelmErrorKind::JsError: return "Js error (" + text_ + ")";
    case KelmErrorKind::LockError: return "Cannot get lock or the lock is poisoned";
    case KelmErrorKind::DuplicatedTransactionError: return "Each AppState can only have one transaction at a time";
    case KelmErrorKind::NotFoundError: return "Cannot find (" + text_ + ")";
    case KelmErrorKind::TransactionError: return "Transaction error (" + text_ + ")";
    case KelmErrorKind::OutOfBound:
      // The info text follows the final period and space directly. With an empty info the message
      // therefore ends in ". ", as in "The given pos is 7, but the length is 5. ".
      return "Index out of bound. The given pos is " + num(n1_) + ", but the length is " + num(n2_) + ". " + text_;
    case KelmErrorKind::UsedOpID:
      // The sentence ends with a space that is part of the text, so an exact comparison has to
      // include it. kelm::to_string is qualified because the member to_string hides the
      // namespace-level one.
      return "Every op id should be unique. ID " + kelm::to_string(id_) +
             " has been used. You should use a new PeerID to edit the content. ";
    case KelmErrorKind::ConcurrentOpsWithSamePeerID:
      // Narrowing to 32 bits and widening to a signed 64-bit value selects the signed num
      // overload, so a stored -1 prints as "-1" and not as 18446744073709551615.
      return "Concurrent ops with the same peer id is not allowed. PeerID: " + num(n1_) +
             ", LastCounter: " + num(std::int64_t(std::int32_t(last))) +
             ", CurrentCounter: " + num(std::int64_t(std::int32_t(current)));
    case KelmErrorKind::TreeError: return "Movable Tree Error: " + tree_.to_string();
    case KelmErrorKind::ArgErr: return "Invalid argument (" + text_ + ")";
    case KelmErrorKind::AutoCommitNotStarted:
      return "Auto commit has not started. The doc is readonly when detached and detached editing is not "
             "enabled.";
    case KelmErrorKind::StyleConfigMissing:
      // The key is written in its debug form, so the wrapper name shows up in the message: for the
      // key "bold" it reads "(InternalString("bold"))" between the outer quotes.
      return "Style configuration missing for \"(" + kelm::debug_string(key_) +
             ")\". Please provide the style configuration using `configTextStyle` on your Kelm doc.";
    case KelmErrorKind::Unknown: return "Unknown Error (" + text_ + ")";
    // Both kinds produce the same sentence, so the display text cannot tell them apart; kind() or
    // debug_string() can.
    case KelmErrorKind::FrontiersNotFound:
    case KelmErrorKind::UndoInvalidIdSpan:
      return "The given ID (" + kelm::to_string(id_) + ") is not contained by the doc";
    case KelmErrorKind::ImportWhenInTxn: return "Cannot import when the doc is in a transaction";
    case KelmErrorKind::MisuseDetachedContainer:
      return "The given method (" + text_ +
             ") is not allowed when the container is detached. You should insert the container to the doc "
             "first.";
    case KelmErrorKind::NotImplemented: return "Not implemented: " + text_;
    case KelmErrorKind::ReattachAttachedContainer: return "Reattach a container that is already attached";
    case KelmErrorKind::EditWhenDetached: return "Edit is not allowed when the doc is in the detached mode.";
    case KelmErrorKind::UndoWithDifferentPeerId:
      return "PeerID cannot be changed. Expected: " + num(n1_) + ", Actual: " + num(n2_);
    case KelmErrorKind::UndoGroupAlreadyStarted:
      return "There is already an active undo group, call `group_end` first";
    case KelmErrorKind::InvalidJsonSchema: return "There is no active undo group, call `group_start` first";
    case KelmErrorKind::UTF8InUnicodeCodePoint:
      // The position given to the factory is left out of this text and of the UTF-16 one. It is
      // available from pos() and in debug_string.
      return "Cannot insert or delete utf-8 in the middle of the codepoint in Unicode";
    case KelmErrorKind::UTF16InUnicodeCodePoint:
      return "Cannot insert or delete utf-16 in the middle of the codepoint in Unicode";
    case KelmErrorKind::EndIndexLessThanStartIndex: return "The end index cannot be less than the start index";
    case KelmErrorKind::InvalidRootContainerName: return "Invalid root container name! Don't include '/' or '\\0'";
    case KelmErrorKind::ImportUpdatesThatDependsOnOutdatedVersion:
      return "Import Failed: The dependencies of the importing updates are not included in the shallow "
             "history of the doc.";
    case KelmErrorKind::SwitchToVersionBeforeShallowRoot:
      return "You cannot switch a document to a version before the shallow history's start version.";
    case KelmErrorKind::ContainerDeleted:
      return "The container " + kelm::to_string(*container_) +
             " is deleted. You cannot apply the op on a deleted container.";
    case KelmErrorKind::InvalidPeerID:
      return "You cannot set the `PeerID` with `PeerID::MAX`, which is an internal specific value";
    case KelmErrorKind::ContainersNotFound:
      return "The containers " + kelm::debug_string(*containers_) + " are not found in the doc";
    case KelmErrorKind::ImportUnsupportedEncodingMode: return "Import failed: Deprecated encoding mode";
  }
  return {};
}

std::string_view kelm_error_kind_name(KelmErrorKind kind) {
  // The enumerator's value is the index into this table, so the names must stand in the exact
  // order of KelmErrorKind. DecodeError has value 2 and picks the third name. An enumerator
  // inserted in the middle without its name here would shift the names of those after it.
  static constexpr std::string_view kNames[] = {
      "UnmatchedContext", "DecodeVersionVectorError", "DecodeError", "DecodeDataCorruptionError",
      "DecodeChecksumMismatchError", "IncompatibleFutureEncodingError", "JsError", "LockError",
      "DuplicatedTransactionError", "NotFoundError", "TransactionError", "OutOfBound", "UsedOpID",
      "ConcurrentOpsWithSamePeerID", "TreeError", "ArgErr", "AutoCommitNotStarted", "StyleConfigMissing",
      "Unknown", "FrontiersNotFound", "ImportWhenInTxn", "MisuseDetachedContainer", "NotImplemented",
      "ReattachAttachedContainer", "EditWhenDetached", "UndoInvalidIdSpan", "UndoWithDifferentPeerId",
      "UndoGroupAlreadyStarted", "InvalidJsonSchema", "UTF8InUnicodeCodePoint", "UTF16InUnicodeCodePoint",
      "EndIndexLessThanStartIndex", "InvalidRootContainerName", "ImportUpdatesThatDependsOnOutdatedVersion",
      "SwitchToVersionBeforeShallowRoot", "ContainerDeleted", "InvalidPeerID", "ContainersNotFound",
      "ImportUnsupportedEncodingMode"};
  // The index is not range-checked, so kind must be a declared enumerator. The returned view
  // refers to a string literal and stays valid for the whole run of the program.
  return kNames[static_cast<std::size_t>(kind)];
}

std::string KelmError::debug_string() const {
  std::string name(kelm_error_kind_name(kind_));
  // Keeps the low 32 bits as a signed counter, then widens them so that the signed num overload
  // applies. As in to_string, the values matter for the concurrent-operations kind alone.
  const std::int64_t last = std::int32_t(n2_), current = std::int32_t(n3_);
  switch (kind_) {
    case KelmErrorKind::UnmatchedContext:
      return name + " { expected: " + num(n1_) + ", found: " + num(n2_) + " }";
    case KelmErrorKind::DecodeError:
    case KelmErrorKind::JsError:
    case KelmErrorKind::NotFoundError:
    case KelmErrorKind::TransactionError:
    case KelmErrorKind::ArgErr:
    case KelmErrorKind::Unknown:
    case KelmErrorKind::NotImplemented:
      // These variants share one shape, the name followed by the quoted and escaped text:
      // decode_error("Invalid ID format") gives DecodeError("Invalid ID format").
      return name + "(" + debug_quoted(text_) + ")";
    case KelmErrorKind::IncompatibleFutureEncodingError: return name + "(" + num(n1_) + ")";
    case KelmErrorKind::OutOfBound:
      return name + " { pos: " + num(n1_) + ", len: " + num(n2_) + ", info: " + debug_quoted(text_) + " }";
    case KelmErrorKind::UsedOpID: return name + " { id: " + kelm::to_string(id_) + " }";
    case KelmErrorKind::ConcurrentOpsWithSamePeerID:
      return name + " { peer: " + num(n1_) + ", last_counter: " + num(last) + ", current: " + num(current) + " }";
    case KelmErrorKind::TreeError: return name + "(" + tree_.debug_string() + ")";
    case KelmErrorKind::StyleConfigMissing: return name + "(" + kelm::debug_string(key_) + ")";
    case KelmErrorKind::FrontiersNotFound:
    case KelmErrorKind::UndoInvalidIdSpan:
      return name + "(" + kelm::to_string(id_) + ")";
    case KelmErrorKind::MisuseDetachedContainer: return name + " { method: " + debug_quoted(text_) + " }";
    case KelmErrorKind::UndoWithDifferentPeerId:
      return name + " { expected: " + num(n1_) + ", actual: " + num(n2_) + " }";
    case KelmErrorKind::UTF8InUnicodeCodePoint:
    case KelmErrorKind::UTF16InUnicodeCodePoint:
      return name + " { pos: " + num(n1_) + " }";
    case KelmErrorKind::EndIndexLessThanStartIndex:
      return name + " { start: " + num(n1_) + ", end: " + num(n2_) + " }";
    case KelmErrorKind::ContainerDeleted: return name + " { container: " + kelm::debug_string(*container_) + " }";
    case KelmErrorKind::ContainersNotFound:
      return name + " { containers: " + kelm::debug_string(*containers_) + " }";
    // Kinds without a payload end here and print just their name. A new kind that does carry data
    // would also land here without a compiler warning and lose its payload from the output, so it
    // needs its own case above.
    default: return name;
  }
}

// Written by hand because a defaulted comparison would compare the two shared pointers by address,
// making equal errors from separate factory calls unequal. Slots that a kind does not use keep the
// same defaults in both operands, so comparing all of them does no harm.
bool operator==(const KelmError& a, const KelmError& b) {
  if (a.kind_ != b.kind_ || a.text_ != b.text_ || a.n1_ != b.n1_ || a.n2_ != b.n2_ || a.n3_ != b.n3_ ||
      a.id_ != b.id_ || !(a.tree_ == b.tree_) || !(a.key_ == b.key_)) {
    return false;
  }
  // The first test settles the case where just one side has a pointer. After it both are set or
  // both are null, so checking a.container_ is enough before dereferencing both.
  if (bool(a.container_) != bool(b.container_) || (a.container_ && !(*a.container_ == *b.container_))) return false;
  if (bool(a.containers_) != bool(b.containers_) || (a.containers_ && *a.containers_ != *b.containers_)) return false;
  return true;
}

}  // namespace kelm
