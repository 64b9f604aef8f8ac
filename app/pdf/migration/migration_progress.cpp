/*
 * Turns the counts of each migration stage into one overall fraction and sends it to the window as
 * a JSON event. Extracting covers 0 to 0.35, half for each document, aligning goes on to 0.7 and
 * matching to 1. state_ keeps the last thousandth reported, which decides whether the next report
 * is sent.
 */
#include "app/pdf/migration/migration_progress.hpp"

#include <algorithm>
#include <cmath>

#include "common/events/event_payloads.hpp"
#include "common/json/record_codec.hpp"
#include "common/frontend_events/frontend_event.hpp"

namespace wrenfold {

namespace {

// A total of 0 is divided as 1, so an empty stage gives 0 and not a division by zero.
float fraction(std::size_t done, std::size_t total) {
  return static_cast<float>(done) / static_cast<float>(std::max<std::size_t>(total, 1));
}

PdfMigrationStage stage_of(const char* name) {
  const std::string s = name;
  if (s == "extracting") return PdfMigrationStage::extracting;
  if (s == "aligning") return PdfMigrationStage::aligning;
  if (s == "matching") return PdfMigrationStage::matching;
  return PdfMigrationStage::done;
}

}  // namespace

std::uint32_t progress_thousandths(float p) {
  const float t = std::round(std::fmin(p, 1.0f) * 1000.0f);
  if (std::isnan(t) || t <= 0) return 0;
  return static_cast<std::uint32_t>(t);
}

void MigrationProgress::emit(const char* stage, float p) {
  if (sink_) (void)sink_(window_, std::string(frontend_event_name(FrontendEvent::PdfMigrationProgress)), json::write_json_text(PdfMigrationProgress{stage_of(stage), p}));
}

void MigrationProgress::report(const char* stage, float p) {
  const std::uint32_t t = progress_thousandths(p);
  // Only the thousandth is compared, not the stage: a new stage that begins where the last one
  // ended sends nothing until it advances.
  if (t == state_) return;
  state_ = t;
  emit(stage, p);
}

void MigrationProgress::start() { emit("extracting", 0.0f); }

void MigrationProgress::extracting_old(std::size_t done, std::size_t total) {
  report("extracting", fraction(done, total) * 0.5f * 0.35f);
}
void MigrationProgress::extracting_new(std::size_t done, std::size_t total) {
  report("extracting", (fraction(done, total) * 0.5f + 0.5f) * 0.35f);
}
void MigrationProgress::aligning(std::size_t done, std::size_t total) {
  // Halfway, aligning(1, 2) gives 0.5 x 0.35 + 0.35 = 0.525, which is 525 thousandths.
  report("aligning", fraction(done, total) * 0.35f + 0.35f);
}
void MigrationProgress::matching(std::size_t done, std::size_t total) {
  report("matching", fraction(done, total) * 0.3f + 0.7f);
}

// The thousandth is stored as the caller gives it, not worked out from p, so the two must agree.
void MigrationProgress::fixed(const char* stage, float p, std::uint32_t thousandths) {
  if (state_ == thousandths) return;
  state_ = thousandths;
  emit(stage, p);
}

}  // namespace wrenfold
