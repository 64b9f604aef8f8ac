/*
 * Shrinks the large JPEG images of a PDF in three stages: one thread scans and reads the stored
 * data, a pool decodes, downscales and re-encodes it, and the calling thread puts the results into
 * the document and saves. Workers share only the run's atomic progress counter and the job and
 * context it refers to. Every early exit returns the untouched input bytes, and cancellation is
 * polled between the costly steps.
 */
#include "app/pdf/optimization/pdf_optimizer.hpp"

#include <chrono>
#include <cmath>
#include <thread>

#include "app/pdf/jobs/pdf_log.hpp"

namespace wrenfold {

namespace {

using Clock = std::chrono::steady_clock;

std::string object_id(const ImageCandidate& c) {
  return "(" + std::to_string(c.object_number) + ", " + std::to_string(c.generation) + ")";
}

bool cancelled(const OptimizationRun& run) { return run.job.cancelled(); }

// Maps the list on `threads` threads of its own, results in list order.
template <class T, class F>
base::Result<std::vector<T>, std::string> parallel_map(std::size_t count, unsigned threads, F&& f) {
  // Each slot is written by the one thread that drew its index, so the vector needs no lock. The
  // optional lets T go without a default constructor.
  std::vector<std::optional<T>> results(count);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // A thread draws indices until one reaches count, so a slow item holds up only its own thread.
    for (std::size_t k; (k = next.fetch_add(1)) < count;) results[k] = f(k);
  };
  std::vector<std::thread> pool;
  try {
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::system_error& e) {
    next = count;  // the started threads finish at once
    // Destroying a thread that was not joined would end the process, so those already started are
    // joined before the error is returned.
    for (auto& thread : pool) thread.join();
    return base::Err(std::string(e.what()));
  }
  for (auto& thread : pool) thread.join();
  std::vector<T> out;
  out.reserve(count);
  // Every slot is filled by now, as the joined threads drew all indices below count. That takes at
  // least one thread, which image_worker_count provides.
  for (auto& r : results) out.push_back(std::move(*r));
  return out;
}

}  // namespace

// 8 processors give 6 workers, 5 give 3, and 4 or fewer give 2.
unsigned image_worker_count(unsigned processors) {
  const unsigned n = processors == 0 ? 2 : processors;
  return n > 4 ? n - 2 : 2;
}

// 4000 x 3000 has the ratio 0.4 and becomes 1600 x 1200. For 16000 x 4 the ratio is 0.1 and the
// height would round to 0, so it is raised to 1. The cap at 1.0 prevents enlarging, which the
// downscale cannot do.
std::pair<std::uint32_t, std::uint32_t> optimized_image_size(std::uint32_t width, std::uint32_t height) {
  const double ratio = std::min({1.0, double{kOptimizedImageSide} / width, double{kOptimizedImageSide} / height});
  auto side = [&](std::uint32_t v) { return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(v * ratio))); };
  return {side(width), side(height)};
}

// An old length of 1,000,000 bytes allows up to 1,050,000 new ones. An equal pixel count fails, so
// a re-encode at the same size is never kept, however short.
bool worth_keeping(std::uint64_t new_pixels, std::uint64_t old_pixels, std::uint64_t new_length,
                   std::uint64_t old_length) {
  // 128-bit products: the lengths times 100 cannot overflow.
  return new_pixels < old_pixels &&
         static_cast<unsigned __int128>(new_length) * 100 <= static_cast<unsigned __int128>(old_length) * 105;
}

base::Result<ImageReplacement, std::string> encode_optimized_image(Image image) {
  auto jpeg = encode_jpeg(image, kOptimizedJpegQuality);
  if (!jpeg) return base::Err(std::move(jpeg).error());
  return ImageReplacement{std::move(*jpeg), image.width, image.height, image.channels == 1};
}

// Runs on a worker thread and therefore works from the bytes read beforehand, never from the
// document. Errors are returned as text, for the calling thread to report once.
ImageOptimizationOutcome optimize_pdf_image(const CandidateData& data, OptimizationRun& run) {
  const ImageCandidate& c = data.candidate;
  if (cancelled(run) || !data.stored) return ImageSkipped{};
  const auto start = Clock::now();
  pdf_optimization_log()->debug("[pdf-optimization] Optimizing image {}: {}x{}, {} bytes", object_id(c), c.width, c.height,
                data.stored->size());
  auto decoded = decode_jpeg(*data.stored, kMaxDecodedImageBytes);
  if (!decoded) return "Unable to decode embedded PDF image: " + decoded.error();
  if (cancelled(run)) return ImageSkipped{};
  // The target follows the size in the JPEG header, while the keep test below compares with the
  // size from the PDF dictionary.
  const auto [width, height] = optimized_image_size(decoded->width, decoded->height);
  // An image already within the limit is moved, not copied; width and height are values of their
  // own and stay valid after the move.
  Image target = width == decoded->width && height == decoded->height
                     ? std::move(*decoded)
                     : downscale_area_average(*decoded, width, height);
  auto encoded = encode_optimized_image(std::move(target));
  if (!encoded) return "Unable to encode optimized PDF image: " + encoded.error();
  if (cancelled(run)) return ImageSkipped{};
  const bool keep = worth_keeping(std::uint64_t{width} * height, std::uint64_t{c.width} * c.height,
                                  encoded->jpeg.size(), data.stored->size());
  // The value fetch_add returns, plus one, gives each finished image its own number, so no two
  // report the same count. Images judged not worth keeping count too; those that failed or were
  // cancelled do not, so the count can end below the total.
  const std::uint64_t done = run.completed.fetch_add(1) + 1;
  report_pdf_optimization_progress(run.job, "Optimizing", done, run.total, run.context.events);
  if (!keep) {
    pdf_optimization_log()->debug("[pdf-optimization] Image {} skipped; downsampling or size increase exceeded limits in {}",
                  object_id(c), debug_duration_since(start));
    return ImageSkipped{};
  }
  pdf_optimization_log()->debug("[pdf-optimization] Image {} optimized: {} -> {} bytes in {}", object_id(c),
                data.stored->size(), encoded->jpeg.size(), debug_duration_since(start));
  return std::move(*encoded);
}

namespace {

// Logs the error, shows the dialogue if there is one, and returns the original so that callers can
// leave with a single statement.
std::shared_ptr<const std::vector<std::uint8_t>> fail(const std::string& error,
                                                      std::shared_ptr<const std::vector<std::uint8_t>> original,
                                                      const OptimizationContext& context) {
  pdf_optimization_log()->error("[pdf-optimization] Import optimization failed: {}", error);
  if (context.dialog)
    context.dialog("PDF Optimization Failed",
                   "The PDF could not be optimized: " + error + "\n\nThe original PDF will be used.");
  return original;
}

}  // namespace

std::shared_ptr<const std::vector<std::uint8_t>> optimize_pdf(const PdfOptimizationJob& job,
                                                              std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                                              const OptimizationContext& context) {
  auto scan = scan_pdf_images(bytes, &job.cancel_flag());
  if (!scan) {
    pdf_optimization_log()->error("[pdf-optimization] Import optimization inspection failed: {}", scan.error());
    return bytes;
  }
  if (job.cancelled() || scan->candidates.empty()) return bytes;
  const std::size_t total = scan->candidates.size();
  report_pdf_optimization_progress(job, "Optimizing", 0, total, context.events);

  std::vector<CandidateData> inputs;
  std::string error;
  for (const auto& c : scan->candidates) {
    inputs.push_back({c, scan->document->stored_data(c.object_number, c.generation, error)});
    // A missing stream without error text is let through; its worker then skips it.
    if (!error.empty()) return fail("Unable to read embedded PDF image: " + error, bytes, context);
  }

  const unsigned processors = context.processors ? *context.processors : available_processors();
  const unsigned threads = image_worker_count(processors);
  pdf_optimization_log()->debug("[pdf-optimization] Starting image worker pool with {} threads (available logical cores={})",
                threads, processors == 0 ? 2 : processors);
  OptimizationRun run{job, context, total};
  // The lambda refers to inputs and run, which is sound because parallel_map joins its threads
  // before it returns.
  auto outcomes = parallel_map<ImageOptimizationOutcome>(
      inputs.size(), threads, [&](std::size_t k) { return optimize_pdf_image(inputs[k], run); });
  if (!outcomes) return fail("Unable to start image worker threads: " + outcomes.error(), bytes, context);
  // Tested before the outcomes are read, so a cancelled run discards finished images and shows no
  // failure dialogue.
  if (job.cancelled()) return bytes;

  std::size_t replaced = 0;
  for (std::size_t k = 0; k < outcomes->size(); ++k) {
    auto& outcome = (*outcomes)[k];
    // One failed image gives up the whole run. Replacements made before it exist only in the
    // parsed document, which is dropped, so the original bytes are unaffected.
    if (const auto* failure = std::get_if<std::string>(&outcome)) return fail(*failure, bytes, context);
    const auto* r = std::get_if<ImageReplacement>(&outcome);
    if (!r) continue;
    const ImageCandidate& c = inputs[k].candidate;
    // False without error text means the image was not replaced; it is left out of the count and
    // the loop goes on.
    if (scan->document->replace_image(c.object_number, c.generation, r->jpeg, r->width, r->height, r->grey, error))
      ++replaced;
    else if (!error.empty())
      return fail("Unable to update embedded PDF image: " + error, bytes, context);
  }
  // With nothing replaced, saving would only rewrite the same content, so the input is returned.
  if (replaced == 0) {
    pdf_optimization_log()->info("[pdf-optimization] No candidates produced a smaller re-encode; keeping original PDF");
    return bytes;
  }
  auto out = scan->document->save(error);
  if (!out) return fail("Unable to save optimized PDF: " + error, bytes, context);
  pdf_optimization_log()->info("[pdf-optimization] Saved optimized PDF: output bytes={}, images optimized={}", out->size(), replaced);
  return out;
}

}  // namespace wrenfold
