#include "common/cue_migration/migration_engine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/cue_migration/page_furniture.hpp"
#include "common/cue_migration/page_scale.hpp"
#include "common/json/json_writer.hpp"

namespace wrenfold {

namespace {

constexpr float kNegligible = 1.1920929e-7f;  // 2^-23

// The extent of a set of word boxes; values that are not numbers are passed over.
struct Box {
  float left = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
  float top = std::numeric_limits<float>::infinity();
  float bottom = -std::numeric_limits<float>::infinity();

  void add(const ExtractedWord& word) {
    left = std::fmin(left, word.x);
    right = std::fmax(right, word.x2);
    top = std::fmin(top, word.y);
    bottom = std::fmax(bottom, word.y2);
  }
  float cx() const { return (left + right) * 0.5f; }
  float cy() const { return (top + bottom) * 0.5f; }
  float hw() const { return (right - left) * 0.5f; }
  float hh() const { return (bottom - top) * 0.5f; }
};

Box box_of(const ExtractedLine& line) {
  Box box;
  for (const auto& word : line.words) box.add(word);
  return box;
}

Box box_of(const ExtractedWord& word) {
  Box box;
  box.add(word);
  return box;
}

// The integer part as a signed 64-bit value, saturating; not a number gives 0.
std::int64_t integer_part(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2233720e18f) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9.2233720e18f) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

float outside_by(float distance, float half) { return std::fmax(distance - half, 0.0f); }

std::vector<ExtractedLine> lines_with_words(const DocumentModel& model) {
  std::vector<ExtractedLine> lines;
  for (const auto& page : model.pages)
    for (const auto& line : page.lines)
      if (!line.words.empty()) lines.push_back(line);
  return lines;
}

// The lines that take part in the main alignment (page furniture does not), and their indices.
struct AlignedLines {
  std::vector<const ExtractedLine*> pointers;
  std::vector<std::size_t> indices;
};

AlignedLines aligned_lines(const std::vector<ExtractedLine>& lines, const std::vector<bool>& furniture) {
  AlignedLines out;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!furniture[i]) out.pointers.push_back(&lines[i]), out.indices.push_back(i);
  return out;
}

std::vector<const ExtractedLine*> span_of(const std::vector<ExtractedLine>& lines, std::size_t from, std::size_t to) {
  std::vector<const ExtractedLine*> out;
  for (std::size_t i = from; i < to; ++i) out.push_back(&lines[i]);
  return out;
}

bool any_in(const std::vector<bool>& flags, std::size_t from, std::size_t to) {
  return std::find(flags.begin() + static_cast<std::ptrdiff_t>(from), flags.begin() + static_cast<std::ptrdiff_t>(to),
                   true) != flags.begin() + static_cast<std::ptrdiff_t>(to);
}

float ratio(float value, float from, float to) {
  const float span = to - from;
  return std::fabs(span) <= kNegligible ? 0.0f : (value - from) / span;
}

}  // namespace

base::Result<MigrationEngine, std::string> MigrationEngine::new_with_progress(const DocumentModel& old_model,
                                                                             const DocumentModel& new_model,
                                                                             MigrationStrategies strategies,
                                                                             const AlignmentProgress* progress,
                                                                             const std::atomic<bool>* cancel,
                                                                             PageExtents extents) {
  MigrationEngine engine;
  engine.old_lines_ = lines_with_words(old_model);
  engine.new_lines_ = lines_with_words(new_model);
  const std::vector<bool> old_furniture = page_furniture(engine.old_lines_);
  const std::vector<bool> new_furniture = page_furniture(engine.new_lines_);
  const AlignedLines old_aligned = aligned_lines(engine.old_lines_, old_furniture);
  const AlignedLines new_aligned = aligned_lines(engine.new_lines_, new_furniture);
  auto line_map = strategies.line_strategy->align(old_aligned.pointers, new_aligned.pointers, progress, cancel);
  if (!line_map) return base::Err(std::move(line_map).error());
  for (const auto& [i, j] : *line_map) engine.line_map_.emplace(old_aligned.indices[i], new_aligned.indices[j]);
  // Furniture pairs with furniture between the same two pairs of the play's lines (an unchanged
  // script pairs every line so); it cannot outweigh the play there, which is already paired.
  std::vector<std::pair<std::size_t, std::size_t>> bounds(engine.line_map_.begin(), engine.line_map_.end());
  bounds.emplace_back(engine.old_lines_.size(), engine.new_lines_.size());
  std::size_t old_from = 0, new_from = 0;
  for (const auto& [old_to, new_to] : bounds) {
    if (cancel && cancel->load(std::memory_order_relaxed)) break;
    if (old_from < old_to && new_from < new_to &&
        (any_in(old_furniture, old_from, old_to) || any_in(new_furniture, new_from, new_to))) {
      auto gap = strategies.line_strategy->align(span_of(engine.old_lines_, old_from, old_to),
                                                 span_of(engine.new_lines_, new_from, new_to), nullptr, cancel);
      if (!gap) return base::Err(std::move(gap).error());
      for (const auto& [i, j] : *gap) engine.line_map_.emplace(old_from + i, new_from + j);
    }
    old_from = old_to + 1, new_from = new_to + 1;
  }
  engine.old_pages_ = PageScale(std::move(extents.old_pages), PageScale::highest_text(engine.old_lines_));
  engine.new_pages_ = PageScale(std::move(extents.new_pages), PageScale::highest_text(engine.new_lines_));
  engine.strategies_ = std::move(strategies);
  return engine;
}

std::vector<std::size_t> MigrationEngine::candidate_lines(std::uint32_t page) const {
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < old_lines_.size(); ++i)
    if (effective_page(old_lines_[i]) == page) candidates.push_back(i);
  if (candidates.empty())
    for (std::size_t i = 0; i < old_lines_.size(); ++i) candidates.push_back(i);
  return candidates;
}

std::optional<WordAnchor> MigrationEngine::anchor_for(const InputCuePosition& point) const {
  const auto candidates = candidate_lines(point.page);
  if (candidates.empty()) return std::nullopt;
  std::size_t chosen = candidates.front();
  if (candidates.size() > 1) {
    std::pair<std::int64_t, std::int64_t> best{std::numeric_limits<std::int64_t>::max(),
                                               std::numeric_limits<std::int64_t>::max()};
    bool first = true;
    for (const std::size_t index : candidates) {
      const Box box = box_of(old_lines_[index]);
      const float d = std::fabs(point.y - box.cy());
      const std::pair<std::int64_t, std::int64_t> key{
          integer_part(outside_by(std::fabs(point.x - box.cx()), box.hw())),
          integer_part(std::fmax(std::fmin(2.0f * d, d + 4.0f * box.hh()) - box.hh(), 0.0f))};
      if (first || key < best) best = key, chosen = index, first = false;
    }
  }
  const ExtractedLine& line = old_lines_[chosen];
  std::size_t word_index = 0;
  if (line.words.size() > 1) {
    float best_score = 0;
    for (std::size_t k = 0; k < line.words.size(); ++k) {
      const Box box = box_of(line.words[k]);
      const float score = outside_by(std::fabs(point.x - box.cx()), box.hw()) +
                          0.5f * outside_by(std::fabs(point.y - box.cy()), box.hh());
      if (k == 0 || score < best_score) best_score = score, word_index = k;
    }
  }
  const ExtractedWord& word = line.words[word_index];
  return WordAnchor{chosen, word_index, point.x - word.x, point.y - word.baselineY};
}

std::optional<PagePoint> MigrationEngine::reapply(const WordAnchor& anchor) const {
  const auto mapped = line_map_.find(anchor.line_index);
  if (mapped == line_map_.end()) return std::nullopt;
  const ExtractedLine& new_line = new_lines_[mapped->second];
  const auto words = strategies_.word_strategy.align(old_lines_[anchor.line_index], new_line);
  if (!words) return std::nullopt;
  const auto word = words->find(anchor.word_index);
  if (word == words->end()) return std::nullopt;
  const ExtractedWord& target = new_line.words[word->second];
  return PagePoint{target.x + anchor.offset_x, target.baselineY + anchor.offset_y,
                   std::max(new_line.page, target.page)};
}

std::optional<PagePoint> MigrationEngine::carry_over(const InputCuePosition& point) const {
  const auto anchor = anchor_for(point);
  return anchor ? reapply(*anchor) : std::nullopt;
}

std::optional<PagePoint> MigrationEngine::line_centre_position(const InputCuePosition& point) const {
  const auto candidates = candidate_lines(point.page);
  if (candidates.empty()) return std::nullopt;
  std::size_t chosen = candidates.front();
  float best = 0;
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    const Box box = box_of(old_lines_[candidates[k]]);
    const float distance = outside_by(std::fabs(point.y - box.cy()), box.hh());
    if (k == 0 || distance < best) best = distance, chosen = candidates[k];
  }
  const auto mapped = line_map_.find(chosen);
  if (mapped == line_map_.end()) return std::nullopt;
  const ExtractedLine& new_line = new_lines_[mapped->second];
  std::uint32_t page = new_line.page;
  for (const auto& word : new_line.words) page = std::max(page, word.page);
  return PagePoint{point.x, (point.y - box_of(old_lines_[chosen]).cy()) + box_of(new_line).cy(), page};
}

// The old vertical offset from the destination, carried to where the destination went, at the
// body's own x; nothing when the body and its destination were on different pages.
std::optional<PagePoint> MigrationEngine::beside_destination(const InputCue& cue, const MigratedCue& out) {
  const std::optional<InputCuePosition>& old_destination = cue.pagePosition ? cue.pagePosition : cue.pagePosition2;
  const std::optional<PagePoint>& new_destination = cue.pagePosition ? out.cue.pagePosition : out.cue.pagePosition2;
  if (!old_destination || !new_destination || old_destination->page != cue.cuePosition.page) return std::nullopt;
  return PagePoint{cue.cuePosition.x, new_destination->y + (cue.cuePosition.y - old_destination->y),
                   new_destination->page};
}

MigratedCue MigrationEngine::migrate_cue(const InputCue& cue) const {
  MigratedCue out;
  out.cue.id = cue.id;
  out.cue.cueNumber = cue.cueNumber;
  if (cue.pagePosition) {
    out.cue.pagePosition = carry_over(*cue.pagePosition);
    out.page_position_lost = !out.cue.pagePosition;
  }
  if (cue.pagePosition2) {
    out.cue.pagePosition2 = carry_over(*cue.pagePosition2);
    out.page_position2_lost = !out.cue.pagePosition2;
  }
  // A body beside its destination stays beside it while the offset keeps it on the page. Where
  // the offset would take it off (its line moved to the page's edge), the word nearest the body
  // carries it; where that fails too, it stays by its destination and the last pass brings it
  // onto the page's edge.
  if (const auto beside = beside_destination(cue, out)) {
    if (new_pages_.contains(*beside)) {
      out.cue.cuePosition = beside;
    } else {
      const auto own = carry_over(cue.cuePosition);
      out.cue.cuePosition = own && new_pages_.contains(*own) ? own : beside;
    }
  }
  // Without a destination to follow, the body goes with the line it stands beside.
  if (!out.cue.cuePosition) out.cue.cuePosition = line_centre_position(cue.cuePosition);
  out.cue.fullyMigrated = out.cue.cuePosition && !out.page_position_lost && !out.page_position2_lost;
  return out;
}

std::vector<MigratedCue> MigrationEngine::migrate_all_with_progress(const std::vector<InputCue>& cues,
                                                                    const AlignmentProgress* progress,
                                                                    const std::atomic<bool>* cancel) const {
  std::vector<MigratedCue> outputs;
  outputs.reserve(cues.size());
  for (const auto& cue : cues) {
    if (cancel && cancel->load(std::memory_order_relaxed)) return outputs;
    outputs.push_back(migrate_cue(cue));
    if (progress && *progress) (*progress)(outputs.size(), cues.size());
  }
  interpolate_unmatched(cues, outputs, old_pages_, new_pages_);
  keep_bodies_on_pages(outputs, new_pages_);
  return outputs;
}

void interpolate_unmatched(const std::vector<InputCue>& inputs, std::vector<MigratedCue>& outputs,
                           const PageScale& old_pages, const PageScale& new_pages) {
  auto in_at = [&](std::size_t k) { return old_pages.along(inputs[k].cuePosition.page, inputs[k].cuePosition.y); };
  auto out_at = [&](std::size_t k) {
    return new_pages.along(outputs[k].cue.cuePosition->page, outputs[k].cue.cuePosition->y);
  };
  std::vector<std::size_t> mapped;
  for (std::size_t k = 0; k < outputs.size(); ++k)
    if (outputs[k].cue.cuePosition) mapped.push_back(k);
  // The cues of a cut passage all fall between the two cues around the cut, which may now stand
  // a line apart: each keeps at least this distance from the one before it, so that they stay
  // apart and in order rather than pile up on one spot.
  constexpr double kLeastGap = 1.5;
  double last_at = 0;
  for (std::size_t j = 0; j < outputs.size(); ++j) {
    if (outputs[j].cue.cuePosition) continue;
    const auto after = std::upper_bound(mapped.begin(), mapped.end(), j);
    const bool has_previous = after != mapped.begin(), has_next = after != mapped.end();
    if (!has_previous && !has_next) continue;
    // Pages and heights interpolate together, in reading order, each page at its own height:
    // interpolating the height alone across pages lands cues above the page's top, and cues
    // from two pages on one spot.
    const std::size_t k = has_previous ? *(after - 1) : *after;
    const PagePoint ok = *outputs[k].cue.cuePosition;
    double at = out_at(k) + (in_at(j) - in_at(k));
    float x = ok.x;
    // The body stays within the pages its neighbours are on: with one neighbour, its page.
    std::uint32_t first_page = ok.page, last_page = ok.page;
    if (has_previous && has_next) {
      const std::size_t n = *after;
      const PagePoint on = *outputs[n].cue.cuePosition;
      const double gap = in_at(n) - in_at(k);
      const double r = std::fabs(gap) <= kNegligible ? 0.0 : (in_at(j) - in_at(k)) / gap;
      at = out_at(k) + (out_at(n) - out_at(k)) * r;
      x = (on.x - ok.x) * ratio(inputs[j].cuePosition.x, inputs[k].cuePosition.x, inputs[n].cuePosition.x) + ok.x;
      if (r > 0) at = std::max(at, (k == j - 1 ? out_at(k) : last_at) + kLeastGap);
      first_page = std::min(ok.page, on.page), last_page = std::max(ok.page, on.page);
    }
    first_page = std::max<std::uint32_t>(first_page, 1), last_page = std::max<std::uint32_t>(last_page, 1);
    at = std::clamp(at, new_pages.start(first_page), new_pages.end(last_page));
    last_at = at;
    outputs[j].cue.cuePosition = at == out_at(k) ? PagePoint{x, ok.y, std::max<std::uint32_t>(ok.page, 1)}
                                                 : new_pages.place(at, x);
    // The very end of the last page reads as the top of the next one.
    if (outputs[j].cue.cuePosition->page > last_page)
      outputs[j].cue.cuePosition = PagePoint{x, new_pages.extent(last_page).bottom, last_page};
  }
}

void keep_bodies_on_pages(std::vector<MigratedCue>& outputs, const PageScale& pages) {
  std::vector<std::size_t> order;
  for (std::size_t k = 0; k < outputs.size(); ++k)
    if (outputs[k].cue.cuePosition) order.push_back(k);
  const auto body = [&](std::size_t k) -> PagePoint& { return *outputs[k].cue.cuePosition; };
  // A body past an edge comes onto it; the bodies beside it that it would then reach move with
  // it, each the least gap from the one before, so all stay apart and in order.
  constexpr float kLeastGap = 1.5f;
  // `inwards` is +1 from the bottom edge up, -1 from the top edge down. In the order, bodies are
  // outermost first on each page; of two at one height the later in the script is the lower.
  const auto bring_in = [&](int inwards) {
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (body(a).page != body(b).page) return body(a).page < body(b).page;
      if (body(a).y != body(b).y) return inwards > 0 ? body(a).y < body(b).y : body(a).y > body(b).y;
      return inwards > 0 ? a > b : a < b;
    });
    std::optional<std::uint32_t> page;
    float least = 0;
    bool settled = false;  // the rest of the page stands clear of those moved in
    for (const std::size_t k : order) {
      PagePoint& point = body(k);
      if (point.page != page) {
        page = point.page, settled = false;
        const PageExtent extent = pages.extent(point.page);
        // An estimated page has no top edge to bring bodies under.
        least = inwards > 0 ? extent.bottom
                            : (pages.known(point.page) ? extent.top : std::numeric_limits<float>::infinity());
      }
      const bool outside = inwards > 0 ? point.y < least : point.y > least;
      if (settled || !outside) {
        settled = true;
        continue;
      }
      point.y = least;
      least += static_cast<float>(inwards) * kLeastGap;
    }
  };
  bring_in(+1);
  bring_in(-1);
}

MigrationReport migration_report_from_migrated(const std::vector<MigratedCue>& migrated) {
  MigrationReport report;
  for (const auto& m : migrated) {
    report.cues.push_back(m.cue);
    if (m.cue.fullyMigrated) ++report.successfullyMapped;
    else if (!m.cue.cuePosition || m.page_position_lost || m.page_position2_lost)
      report.nulledCueNumbers.push_back(m.cue.cueNumber);
  }
  report.totalCues = report.cues.size();
  return report;
}

namespace {

void write_coordinate(json::JsonWriter& w, float value) {
  if (std::isfinite(value)) w.f32(value);
  else w.null();
}

void write_position(json::JsonWriter& w, std::string_view key, const std::optional<PagePoint>& point) {
  w.key(key);
  if (!point) return w.null();
  w.begin_object();
  w.key("x");
  write_coordinate(w, point->x);
  w.key("y");
  write_coordinate(w, point->y);
  w.key("page");
  w.u64(point->page);
  w.end_object();
}

}  // namespace

std::string write_migration_report_json(const MigrationReport& report) {
  std::string out;
  json::JsonWriter w(out);
  w.begin_object();
  w.key("cues");
  w.begin_array();
  for (const auto& cue : report.cues) {
    w.begin_object();
    w.key("id");
    w.string(cue.id);
    w.key("cueNumber");
    w.string(cue.cueNumber);
    write_position(w, "cuePosition", cue.cuePosition);
    write_position(w, "pagePosition", cue.pagePosition);
    write_position(w, "pagePosition2", cue.pagePosition2);
    w.key("fullyMigrated");
    w.boolean(cue.fullyMigrated);
    w.end_object();
  }
  w.end_array();
  w.key("totalCues");
  w.u64(report.totalCues);
  w.key("successfullyMapped");
  w.u64(report.successfullyMapped);
  w.key("nulledCueNumbers");
  w.begin_array();
  for (const auto& number : report.nulledCueNumbers) w.string(number);
  w.end_array();
  w.end_object();
  return out;
}

base::Result<MigrationReport, std::string> migrate_cue_positions(std::string_view old_model_json,
                                                                 std::string_view new_model_json,
                                                                 std::string_view cues_json,
                                                                 PageExtents extents) {
  auto old_model = parse_document_model_json(old_model_json);
  if (!old_model) return base::Err("Failed to parse original document model: " + old_model.error());
  auto new_model = parse_document_model_json(new_model_json);
  if (!new_model) return base::Err("Failed to parse replacement document model: " + new_model.error());
  auto cues = parse_input_cues_json(cues_json);
  if (!cues) return base::Err("Failed to parse cues: " + cues.error());
  auto engine = MigrationEngine::new_with_progress(*old_model, *new_model, default_migration_strategies(), nullptr,
                                                   nullptr, std::move(extents));
  if (!engine) return base::Err(std::move(engine).error());
  return migration_report_from_migrated(engine->migrate_all_with_progress(*cues, nullptr, nullptr));
}

}  // namespace wrenfold
