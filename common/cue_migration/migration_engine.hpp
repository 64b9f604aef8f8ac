// Moves cues from the old script to the new one: each cue position is placed relative to a word
// (or, for a cue without page positions, to a line) of the old text and carried over to the
// matching word or line of the new text; cues that cannot be placed are interpolated from their
// neighbours in the cue list.
//
//   auto engine = MigrationEngine::new_with_progress(old_model, new_model, default_migration_strategies(),
//                                                    nullptr, &cancel);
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

class MigrationEngine {
 public:
  static base::Result<MigrationEngine, std::string> new_with_progress(const DocumentModel& old_model,
                                                                      const DocumentModel& new_model,
                                                                      MigrationStrategies strategies,
                                                                      const AlignmentProgress* progress,
                                                                      const std::atomic<bool>* cancel);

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
  MigrationStrategies strategies_;
};

// Fills the missing cue positions from the nearest mapped cues before and after each, in
// reading order over pages `page_span` units high (the engine takes the highest text of the two
// scripts); with one neighbour only, at the old distance from it.
void interpolate_unmatched(const std::vector<InputCue>& inputs, std::vector<MigratedCue>& outputs,
                           float page_span = 792);

// Bodies below their page's bottom edge (y under 0) come up onto it, keeping their order on the
// page and a little distance from each other.
void keep_bodies_above_page_bottoms(std::vector<MigratedCue>& outputs);

MigrationReport migration_report_from_migrated(const std::vector<MigratedCue>& migrated);

// The report's compact JSON text; a coordinate that is not finite is written as null.
std::string write_migration_report_json(const MigrationReport& report);

// Reads the old model, the new model and the cue list (errors prefixed "Failed to parse
// original document model: ", "Failed to parse replacement document model: ", "Failed to parse
// cues: "), migrates every cue with the default strategies and reports.
base::Result<MigrationReport, std::string> migrate_cue_positions(std::string_view old_model_json,
                                                                 std::string_view new_model_json,
                                                                 std::string_view cues_json);

}  // namespace wrenfold
