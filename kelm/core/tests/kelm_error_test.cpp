/*
 * Builds errors through their factory functions and compares the two texts they offer: the display
 * message from `to_string()` and the structural form from `debug_string()`. Document, tree and
 * encode errors are separate types, and a tree error can also be wrapped in a document error,
 * which adds its own prefix. Expected strings are written out in full, so a change of wording,
 * punctuation or argument order fails here.
 */
#include <gtest/gtest.h>

#include "kelm/core/kelm_error.hpp"

namespace kelm {
namespace {

// Messages are matched exactly, down to quotes and spaces: the text for a used op id ends in a
// space that belongs to it. Anyone changing a message has to change its row as well.
TEST(KelmErrorDisplay, EveryVariant) {
  // One error with the complete message it must display.
  struct Case {
    KelmError error;
    std::string text;
  };
  // Arguments follow the factory's order, which is not always the order of the sentence:
  // `unmatched_context(1, 2)` takes the expected id and then the found one, yet the message names
  // 2 before 1. Some factories compose their text from a caller's prefix, as where "Decode list
  // state failed" gains ": lamport overflow" inside the usual decode wording.
  // `memory_limit_exceeded` comes out in the "Unknown Error" wording, with kind, used and limit
  // packed into the parentheses as `kind=pending_pool,used=10,limit=5`.
  const Case cases[] = {
      {KelmError::unmatched_context(1, 2), "Context's client_id(2) does not match Container's client_id(1)"},
      {KelmError::decode_version_vector_error(), "Decode error: Version vector error. Please provide correct version."},
      {KelmError::decode_error("Invalid ID format"), "Decode error: (Invalid ID format)"},
      {KelmError::decode_data_corruption_error(),
       "Decode error: The data is either corrupted or originates from an older version that is incompatible "
       "due to a breaking change."},
      {KelmError::decode_checksum_mismatch_error(), "Decode error: Checksum mismatch. The data is corrupted."},
      {KelmError::incompatible_future_encoding_error(7),
       "Decode error: Encoding version \"7\" is incompatible. Kelm's encoding is backward compatible but not "
       "forward compatible. Please upgrade the version of Kelm to support this version of the exported data."},
      {KelmError::js_error("x"), "Js error (x)"},
      {KelmError::lock_error(), "Cannot get lock or the lock is poisoned"},
      {KelmError::duplicated_transaction_error(), "Each AppState can only have one transaction at a time"},
      {KelmError::not_found_error("x"), "Cannot find (x)"},
      {KelmError::transaction_error("x"), "Transaction error (x)"},
      {KelmError::out_of_bound(5, 3, "info"), "Index out of bound. The given pos is 5, but the length is 3. info"},
      {KelmError::used_op_id(ID{12, 3}),
       "Every op id should be unique. ID 3@12 has been used. You should use a new PeerID to edit the content. "},
      {KelmError::concurrent_ops_with_same_peer_id(9, -1, 4),
       "Concurrent ops with the same peer id is not allowed. PeerID: 9, LastCounter: -1, CurrentCounter: 4"},
      {KelmError::tree_error(KelmTreeError::index_out_of_bound(2, 5)),
       "Movable Tree Error: The index(5) should be <= the length of children (2)"},
      {KelmError::arg_err("x"), "Invalid argument (x)"},
      {KelmError::auto_commit_not_started(),
       "Auto commit has not started. The doc is readonly when detached and detached editing is not enabled."},
      {KelmError::style_config_missing(InternalString("bold")),
       "Style configuration missing for \"(InternalString(\"bold\"))\". Please provide the style configuration "
       "using `configTextStyle` on your Kelm doc."},
      {KelmError::unknown("x"), "Unknown Error (x)"},
      {KelmError::frontiers_not_found(ID{2, 1}), "The given ID (1@2) is not contained by the doc"},
      {KelmError::import_when_in_txn(), "Cannot import when the doc is in a transaction"},
      {KelmError::misuse_detached_container("get_value"),
       "The given method (get_value) is not allowed when the container is detached. You should insert the "
       "container to the doc first."},
      {KelmError::not_implemented("x"), "Not implemented: x"},
      {KelmError::reattach_attached_container(), "Reattach a container that is already attached"},
      {KelmError::edit_when_detached(), "Edit is not allowed when the doc is in the detached mode."},
      {KelmError::undo_invalid_id_span(ID{2, 1}), "The given ID (1@2) is not contained by the doc"},
      {KelmError::undo_with_different_peer_id(1, 2), "PeerID cannot be changed. Expected: 1, Actual: 2"},
      {KelmError::undo_group_already_started(), "There is already an active undo group, call `group_end` first"},
      {KelmError::invalid_json_schema(), "There is no active undo group, call `group_start` first"},
      {KelmError::utf8_in_unicode_code_point(3), "Cannot insert or delete utf-8 in the middle of the codepoint in Unicode"},
      {KelmError::utf16_in_unicode_code_point(3), "Cannot insert or delete utf-16 in the middle of the codepoint in Unicode"},
      {KelmError::end_index_less_than_start_index(5, 2), "The end index cannot be less than the start index"},
      {KelmError::invalid_root_container_name(), "Invalid root container name! Don't include '/' or '\\0'"},
      {KelmError::import_updates_that_depends_on_outdated_version(),
       "Import Failed: The dependencies of the importing updates are not included in the shallow history of the doc."},
      {KelmError::switch_to_version_before_shallow_root(),
       "You cannot switch a document to a version before the shallow history's start version."},
      {KelmError::container_deleted(ContainerID::root("cues", ContainerType::map())),
       "The container cid:root-cues:Map is deleted. You cannot apply the op on a deleted container."},
      {KelmError::invalid_peer_id(),
       "You cannot set the `PeerID` with `PeerID::MAX`, which is an internal specific value"},
      {KelmError::containers_not_found({ContainerID::root("a", ContainerType::map()),
                                        ContainerID::normal(ID{1, 0}, ContainerType::list())}),
       "The containers [Root(\"a\" Map), Normal(List 0@1)] are not found in the doc"},
      {KelmError::import_unsupported_encoding_mode(), "Import failed: Deprecated encoding mode"},
      {KelmError::decode_error_lamport_overflow("Decode list state failed"),
       "Decode error: (Decode list state failed: lamport overflow)"},
      {KelmError::decode_error_peer_table_overflow("Decode map state failed"),
       "Decode error: (Decode map state failed: peer table byte length overflow)"},
      {KelmError::decode_error_shallow_root_frontiers_missing(),
       "Decode error: (decode_snapshot: shallow root frontiers are missing)"},
      {KelmError::memory_limit_exceeded("pending_pool", 10, 5),
       "Unknown Error (MemoryLimitExceeded:kind=pending_pool,used=10,limit=5)"},
  };
  // The debug form is printed on failure because it names the variant, which the message alone may
  // not: two rows share the text "The given ID (1@2) is not contained by the doc".
  for (const auto& c : cases) EXPECT_EQ(c.error.to_string(), c.text) << c.error.debug_string();
  // The invalid-root text holds a backslash and a zero, not a NUL.
  EXPECT_EQ(KelmError::invalid_root_container_name().to_string().find('\0'), std::string::npos);
}

// Here the tree error is displayed on its own, so the "Movable Tree Error: " prefix that appears
// when a `KelmError` wraps it must be absent.
TEST(KelmTreeErrorDisplay, EveryVariant) {
  struct Case {
    KelmTreeError error;
    std::string text;
  };
  // Nodes are shown in the debug form of `TreeID`, not as counter@peer; some messages put the word
  // TreeID in front of it, hence "TreeID TreeID { ... }". `index_out_of_bound(2, 5)` takes the
  // length first and then the index, while the sentence gives the index first.
  const Case cases[] = {
      {KelmTreeError::cyclic_move_error(), "`Cycle move` occurs when moving tree nodes."},
      {KelmTreeError::invalid_parent(), "The provided parent id is invalid"},
      {KelmTreeError::tree_node_parent_not_found(TreeID{1, 2}),
       "The parent of tree node is not found TreeID { peer: 1, counter: 2 }"},
      {KelmTreeError::tree_node_not_exist(TreeID{1, 2}), "TreeID TreeID { peer: 1, counter: 2 } doesn't exist"},
      {KelmTreeError::index_out_of_bound(2, 5), "The index(5) should be <= the length of children (2)"},
      {KelmTreeError::fractional_index_not_enabled(),
       "Fractional index is not enabled, you should enable it first by `KelmTree::set_enable_fractional_index`"},
      {KelmTreeError::tree_node_deleted_or_not_exist(TreeID{1, 2}),
       "TreeID TreeID { peer: 1, counter: 2 } is deleted or does not exist"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.to_string(), c.text);
}

// Encode errors have no table because few of them take an argument and each is checked directly.
// Where there is one, it is placed after a colon or in parentheses.
TEST(KelmEncodeErrorDisplay, EveryVariant) {
  EXPECT_EQ(KelmEncodeError::frontiers_not_found("x").to_string(), "The frontiers are not found in this doc: x");
  EXPECT_EQ(KelmEncodeError::shallow_snapshot_incompatible_with_old_format().to_string(),
            "Shallow snapshot incompatible with old snapshot format. Use new snapshot format or avoid shallow "
            "snapshots for storage.");
  EXPECT_EQ(KelmEncodeError::unknown_container().to_string(),
            "Cannot export shallow snapshot with unknown container type. Please upgrade the Kelm version.");
  // Same wording as the decode error of `KelmError`, though the type is a different one.
  EXPECT_EQ(KelmEncodeError::decode_error("x").to_string(), "Decode error: (x)");
  EXPECT_EQ(KelmEncodeError::internal_error("x").to_string(), "Export failed: x");
  // The debug form quotes its payload and escapes inner quotes, so `a"b` is shown as `"a\"b"`; the
  // display form inserts the text as it is.
  EXPECT_EQ(KelmEncodeError::decode_error("a\"b").debug_string(), "DecodeError(\"a\\\"b\")");
}

// Three shapes occur: a bare name when there is no payload, parentheses for an unnamed payload and
// braces for named fields. A wrapped error is printed in its own debug form inside the outer one.
TEST(KelmErrorDebug, Forms) {
  EXPECT_EQ(KelmError::lock_error().debug_string(), "LockError");
  EXPECT_EQ(KelmError::decode_error("x").debug_string(), "DecodeError(\"x\")");
  EXPECT_EQ(KelmError::unmatched_context(1, 2).debug_string(), "UnmatchedContext { expected: 1, found: 2 }");
  EXPECT_EQ(KelmError::tree_error(KelmTreeError::index_out_of_bound(2, 5)).debug_string(),
            "TreeError(IndexOutOfBound { len: 2, index: 5 })");
  // An id inside a debug form is still written as counter@peer, so peer 12 with counter 3 gives
  // `3@12`.
  EXPECT_EQ(KelmError::used_op_id(ID{12, 3}).debug_string(), "UsedOpID { id: 3@12 }");
  EXPECT_EQ(KelmError::frontiers_not_found(ID{2, 1}).debug_string(), "FrontiersNotFound(1@2)");
  EXPECT_EQ(KelmError::decode_error("x"), KelmError::decode_error("x"));
  // Equality looks at the payload too: two errors of the same kind with different texts are not
  // equal.
  EXPECT_FALSE(KelmError::decode_error("x") == KelmError::decode_error("y"));
}

}  // namespace
}  // namespace kelm
