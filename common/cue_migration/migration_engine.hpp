// Moves cues from the old script to the new one.
//
// The lines of the two scripts are paired once, as a longest common subsequence of their texts;
// running headers, footers and page numbers (page_furniture.hpp) stay out of that pairing, so
// that page breaks moved by a rewrite cannot outweigh the play's own lines, and are paired
// afterwards between each two pairs of the play's lines, so that an unchanged script pairs
// every line. Then, per cue:
//   - each destination (the arrow point and the highlight point) is anchored to the word of the
//     old text nearest it and carried to that word's pair in the new text, at the same offset;
//   - the body goes with its destination, at the old vertical offset from it and its own x,
//     when both are on one page: anchored on its own, a body in the cue column beside the text
//     is carried by whichever line reaches furthest towards the column (often a header or page
//     number), and would part from its destination. Where that offset would take the body off
//     its page, the body is anchored to its nearest word like a destination; where that fails
//     too, it stays by its destination and the last pass below brings it onto the page.
//   - a body without a destination on its page goes with the line nearest it vertically, at
//     the same distance from that line's middle and at its own x;
//   - a body that found no place is interpolated from the nearest placed cues before and after
//     it in the cue list. Not coordinate by coordinate as pure ratios (that puts cues above a
//     page's top and cues of two pages on one spot), but along the script in reading order,
//     every page at its own height, keeping a little distance from the one before so that the
//     cues of a cut passage stay apart and in order; it never leaves the pages its neighbours
//     are on (with one neighbour, that neighbour's page, at the old distance from it).
// Last, bodies past the top or bottom edge of their page come onto it, in order and apart.
// Page heights come with the call (the core reads them from the PDFs); without them a page
// runs from 0 to the larger of 792 and the script's highest text for distances, and has no top
// edge, so that an unchanged script keeps every body where it was (page_scale.hpp).
//
//   auto engine = MigrationEngine::new_with_progress(old_model, new_model, default_migration_strategies(),
//                                                    nullptr, &cancel, {old_extents, new_extents});
//   auto migrated = engine->migrate_all_with_progress(cues, &progress, &cancel);
//   MigrationReport report = migration_report_from_migrated(migrated);
//
//   migrate_cue_positions(old_json, new_json, cues_json)   the whole run in one call
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "common/cue_migration/document_model.hpp"
#include "common/cue_migration/input_cue.hpp"
#include "common/cue_migration/migration_strategies.hpp"
#include "common/cue_migration/page_scale.hpp"
#include "common/events/command_results.hpp"

namespace wrenfold {

// Where a point sits relative to a word of the old text.
struct WordAnchor {
  std::size_t line_index = 0;
  std::size_t word_index = 0;
  float offset_x = 0;
  float offset_y = 0;
  friend bool operator==(const WordAnchor&, const WordAnchor&) = default;
};

// One migrated cue, with what its JSON form cannot tell: a page position that the input had
// but that could not be mapped (both that and "no such position" are null in the output).
struct MigratedCue {
  OutputCue cue;
  bool page_position_lost = false;
  bool page_position2_lost = false;
  friend bool operator==(const MigratedCue&, const MigratedCue&) = default;
};

// The extents of the pages of both scripts, page 1 first; pages not given are estimated.
struct PageExtents {
  std::vector<PageExtent> old_pages;
  std::vector<PageExtent> new_pages;
};

class MigrationEngine {
 public:
  static base::Result<MigrationEngine, std::string> new_with_progress(const DocumentModel& old_model,
                                                                      const DocumentModel& new_model,
                                                                      MigrationStrategies strategies,
                                                                      const AlignmentProgress* progress,
                                                                      const std::atomic<bool>* cancel,
                                                                      PageExtents extents = {});

  // Stops before the next cue when cancelled and returns what it made, not interpolated.
  std::vector<MigratedCue> migrate_all_with_progress(const std::vector<InputCue>& cues,
                                                     const AlignmentProgress* progress,
                                                     const std::atomic<bool>* cancel) const;
  MigratedCue migrate_cue(const InputCue& cue) const;
  std::optional<WordAnchor> anchor_for(const InputCuePosition& point) const;
  std::optional<PagePoint> reapply(const WordAnchor& anchor) const;
  std::vector<std::size_t> candidate_lines(std::uint32_t page) const;

  const std::vector<ExtractedLine>& old_lines() const { return old_lines_; }
  const std::vector<ExtractedLine>& new_lines() const { return new_lines_; }
  const AlignmentMap& line_map() const { return line_map_; }

 private:
  MigrationEngine() = default;
  std::optional<PagePoint> line_centre_position(const InputCuePosition& point) const;
  std::optional<PagePoint> carry_over(const InputCuePosition& point) const;
  static std::optional<PagePoint> beside_destination(const InputCue& cue, const MigratedCue& out);

  std::vector<ExtractedLine> old_lines_;
  std::vector<ExtractedLine> new_lines_;
  AlignmentMap line_map_;
  PageScale old_pages_, new_pages_;
  MigrationStrategies strategies_;
};

// Fills the missing cue positions from the nearest placed cues before and after each (see
// above), the inputs measured on the old script's pages, the outputs on the new one's.
void interpolate_unmatched(const std::vector<InputCue>& inputs, std::vector<MigratedCue>& outputs,
                           const PageScale& old_pages = {}, const PageScale& new_pages = {});

// Bodies below their page's bottom edge or above its top edge come onto it, keeping their order
// on the page and a little distance from each other.
void keep_bodies_on_pages(std::vector<MigratedCue>& outputs, const PageScale& pages = {});

MigrationReport migration_report_from_migrated(const std::vector<MigratedCue>& migrated);

// The report's compact JSON text; a coordinate that is not finite is written as null.
std::string write_migration_report_json(const MigrationReport& report);

// Reads the old model, the new model and the cue list (errors prefixed "Failed to parse
// original document model: ", "Failed to parse replacement document model: ", "Failed to parse
// cues: "), migrates every cue with the default strategies and reports. The word models carry
// no page sizes: a caller that knows them passes them.
base::Result<MigrationReport, std::string> migrate_cue_positions(std::string_view old_model_json,
                                                                 std::string_view new_model_json,
                                                                 std::string_view cues_json,
                                                                 PageExtents extents = {});

}  // namespace wrenfold
