// The progress of one cue migration from two PDFs, as "PdfMigrationProgress" events
// {"stage":…,"progress":…}: each stage maps its (done, total) into its share of the whole, and a
// report that would repeat the last thousandth is suppressed.
//
//   MigrationProgress progress(sink, "Document:1-Pdf");
//   progress.extracting_old(1, 1000);   // 0.000175: 0 thousandths, suppressed
//   progress.fixed("aligning", 0.35f);  // sent unless 350 thousandths were already reported
//
// A departure: the events go to the window that started the run, not to every window. The
// payload names no run, so a window whose import dialog waits on a migration of its own cannot
// tell its events from another's: with a broadcast, two documents migrating at once would each
// show the other's stages and fractions, jumping back and forth, and a document whose run had
// just begun would show another run's "done".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/pdf/jobs/pdf_events.hpp"

namespace wrenfold {

// round(min(p, 1) x 1000), halves away from zero; not a number gives 0.
std::uint32_t progress_thousandths(float p);

class MigrationProgress {
 public:
  // Events go to `window_label`, the window that started the run (see above).
  MigrationProgress(PdfEventSink sink, std::string window_label)
      : sink_(std::move(sink)), window_(std::move(window_label)) {}

  void extracting_old(std::size_t done, std::size_t total);
  void extracting_new(std::size_t done, std::size_t total);
  void aligning(std::size_t done, std::size_t total);
  void matching(std::size_t done, std::size_t total);
  // A fixed report between stages: sent when the state is not yet at its thousandth.
  void fixed(const char* stage, float p, std::uint32_t thousandths);
  // The very first report; it leaves the state at 0.
  void start();

  std::uint32_t state() const { return state_; }

 private:
  void report(const char* stage, float p);
  void emit(const char* stage, float p);

  PdfEventSink sink_;
  std::string window_;
  std::uint32_t state_ = 0;
};

}  // namespace wrenfold
