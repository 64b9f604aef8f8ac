// Every variant of KelmError in declaration order, with the field names of its Debug form.
#include <gtest/gtest.h>

#include "kelm/core/kelm_error.hpp"

namespace kelm {
namespace {

// Ties the numeric value of `kind()` to a position in the table, starting from 0, and checks the
// debug text of the same row. Inserting, removing or moving a variant in the enum shifts the
// values after it, so the first mismatch reported points at the place of the change.
TEST(KelmErrorVariants, DeclarationOrderAndDebugFields) {
  // Shared by the rows for a single container and for a list of them, which print it alike, the
  // second inside square brackets.
  const ContainerID cues = ContainerID::root("cues", ContainerType::list());
  // The expected number is not stored, since the row's index supplies it.
  struct Case {
    KelmError error;
    std::string debug;
  };
  // Row order is part of the test: `unmatched_context` is 0, `lock_error` is 7 and
  // `import_unsupported_encoding_mode` is 38. A new variant needs its row at the same place as in
  // the enum, and the count below has to grow with it.
  const Case cases[] = {
      {KelmError::unmatched_context(1, 2), "UnmatchedContext { expected: 1, found: 2 }"},
      {KelmError::decode_version_vector_error(), "DecodeVersionVectorError"},
      {KelmError::decode_error("bad"), "DecodeError(\"bad\")"},
      {KelmError::decode_data_corruption_error(), "DecodeDataCorruptionError"},
      {KelmError::decode_checksum_mismatch_error(), "DecodeChecksumMismatchError"},
      {KelmError::incompatible_future_encoding_error(3), "IncompatibleFutureEncodingError(3)"},
      {KelmError::js_error("js"), "JsError(\"js\")"},
      {KelmError::lock_error(), "LockError"},
      {KelmError::duplicated_transaction_error(), "DuplicatedTransactionError"},
      {KelmError::not_found_error("x"), "NotFoundError(\"x\")"},
      {KelmError::transaction_error("t"), "TransactionError(\"t\")"},
      {KelmError::out_of_bound(8, 6, "Position: a.cpp:1"), "OutOfBound { pos: 8, len: 6, info: \"Position: a.cpp:1\" }"},
      {KelmError::used_op_id(ID{12, 3}), "UsedOpID { id: 3@12 }"},
      {KelmError::concurrent_ops_with_same_peer_id(5, 7, 4),
       "ConcurrentOpsWithSamePeerID { peer: 5, last_counter: 7, current: 4 }"},
      {KelmError::tree_error(KelmTreeError::cyclic_move_error()), "TreeError(CyclicMoveError)"},
      {KelmError::arg_err("a"), "ArgErr(\"a\")"},
      {KelmError::auto_commit_not_started(), "AutoCommitNotStarted"},
      {KelmError::style_config_missing(InternalString("bold")), "StyleConfigMissing(InternalString(\"bold\"))"},
      {KelmError::unknown("u"), "Unknown(\"u\")"},
      {KelmError::frontiers_not_found(ID{2, 1}), "FrontiersNotFound(1@2)"},
      {KelmError::import_when_in_txn(), "ImportWhenInTxn"},
      {KelmError::misuse_detached_container("inner_state"), "MisuseDetachedContainer { method: \"inner_state\" }"},
      {KelmError::not_implemented("n"), "NotImplemented(\"n\")"},
      {KelmError::reattach_attached_container(), "ReattachAttachedContainer"},
      {KelmError::edit_when_detached(), "EditWhenDetached"},
      {KelmError::undo_invalid_id_span(ID{2, 4}), "UndoInvalidIdSpan(4@2)"},
      {KelmError::undo_with_different_peer_id(1, 2), "UndoWithDifferentPeerId { expected: 1, actual: 2 }"},
      {KelmError::undo_group_already_started(), "UndoGroupAlreadyStarted"},
      {KelmError::invalid_json_schema(), "InvalidJsonSchema"},
      {KelmError::utf8_in_unicode_code_point(3), "UTF8InUnicodeCodePoint { pos: 3 }"},
      {KelmError::utf16_in_unicode_code_point(4), "UTF16InUnicodeCodePoint { pos: 4 }"},
      {KelmError::end_index_less_than_start_index(5, 2), "EndIndexLessThanStartIndex { start: 5, end: 2 }"},
      {KelmError::invalid_root_container_name(), "InvalidRootContainerName"},
      {KelmError::import_updates_that_depends_on_outdated_version(), "ImportUpdatesThatDependsOnOutdatedVersion"},
      {KelmError::switch_to_version_before_shallow_root(), "SwitchToVersionBeforeShallowRoot"},
      {KelmError::container_deleted(cues), "ContainerDeleted { container: Root(\"cues\" List) }"},
      {KelmError::invalid_peer_id(), "InvalidPeerID"},
      {KelmError::containers_not_found({cues}), "ContainersNotFound { containers: [Root(\"cues\" List)] }"},
      {KelmError::import_unsupported_encoding_mode(), "ImportUnsupportedEncodingMode"},
  };
  // Dropping the last row would leave the remaining indexes matching, so the loop alone would not
  // notice it; the count does.
  ASSERT_EQ(std::size(cases), 39u);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Both checks are non-fatal, so one run lists all the rows that moved; the debug text tells
    // which row it was.
    EXPECT_EQ(static_cast<std::size_t>(cases[i].error.kind()), i) << cases[i].debug;
    EXPECT_EQ(cases[i].error.debug_string(), cases[i].debug);
  }
}

}  // namespace
}  // namespace kelm
