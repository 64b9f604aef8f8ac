// Re-encodes the large JPEG images of a scanned script smaller, on a pool of its own, and saves
// the PDF with every object kept; anything that goes wrong keeps the original bytes.
//
//   auto kept = optimize_pdf(job, bytes, context);   // the optimised PDF, or the original bytes
//
// Progress goes to the job's window ("Optimizing" 0 of N, then k of N per image, in any order);
// a failure shows the "PDF Optimization Failed" dialogue once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/pdf/jobs/pdf_events.hpp"
#include "app/pdf/jobs/pdf_job_tables.hpp"
#include "app/pdf/optimization/jpeg_image.hpp"
#include "app/pdf/optimization/pdf_image_scan.hpp"

namespace wrenfold {

inline constexpr std::uint64_t kMaxDecodedImageBytes = 536'870'912;  // 512 MiB
inline constexpr std::uint32_t kOptimizedImageSide = 1600;
inline constexpr int kOptimizedJpegQuality = 72;

struct ImageReplacement {
  std::vector<std::uint8_t> jpeg;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool grey = false;
};
struct ImageSkipped {};
// One candidate's outcome: a replacement, skipped (cancelled or not worth keeping), or an error.
using ImageOptimizationOutcome = std::variant<ImageReplacement, ImageSkipped, std::string>;

struct OptimizationContext {
  PdfEventSink events;
  PdfMessageDialog dialog;
  // Logical processors to size the pool by; the machine's when unset.
  std::optional<unsigned> processors;
};

// max(2, processors - 2); 2 when the count is unknown (0).
unsigned image_worker_count(unsigned processors);

// Target size: ratio min(1, 1600 / width, 1600 / height), each side rounded, at least 1.
std::pair<std::uint32_t, std::uint32_t> optimized_image_size(std::uint32_t width, std::uint32_t height);

// The keep test: fewer pixels, and at most 5 % more bytes.
bool worth_keeping(std::uint64_t new_pixels, std::uint64_t old_pixels, std::uint64_t new_length,
                   std::uint64_t old_length);

base::Result<ImageReplacement, std::string> encode_optimized_image(Image image);

// One candidate whose stored (JPEG) data was read beforehand: QPDF is not safe across threads,
// so the workers see only these bytes.
struct CandidateData {
  ImageCandidate candidate;
  std::shared_ptr<const std::vector<std::uint8_t>> stored;
};

struct OptimizationRun {
  const PdfOptimizationJob& job;
  const OptimizationContext& context;
  std::size_t total = 0;
  std::atomic<std::uint64_t> completed{0};
};

ImageOptimizationOutcome optimize_pdf_image(const CandidateData& data, OptimizationRun& run);

std::shared_ptr<const std::vector<std::uint8_t>> optimize_pdf(const PdfOptimizationJob& job,
                                                              std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                                              const OptimizationContext& context);

}  // namespace wrenfold
