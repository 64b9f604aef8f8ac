/*
 * Words the refusal that align_sequences and its callers return when m times n exceeds the cell
 * limit.
 */
#include "common/cue_migration/sequence_alignment.hpp"

namespace wrenfold {

std::string alignment_too_large_error(std::uint64_t m, std::uint64_t n) {
  return "The scripts are too long to align: " + std::to_string(m) + " lines against " + std::to_string(n) +
         " lines is more than " + std::to_string(kMaxAlignmentCells) + " line pairs";
}

}  // namespace wrenfold
