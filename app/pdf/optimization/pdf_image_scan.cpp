/*
 * Walks the objects of a PDF and collects the JPEG images big enough to be worth re-encoding.
 * Parsing, the walk and the test of each object share one error string, and text in it fails the
 * whole scan. The parsed document is returned with the candidates, so the caller can read and
 * replace the same objects.
 */
#include "app/pdf/optimization/pdf_image_scan.hpp"

#include <chrono>

#include "app/pdf/jobs/pdf_log.hpp"

#include "app/pdf/optimization/jpeg_image.hpp"

namespace wrenfold {

namespace {

// The dictionary rules first; only then the stored length and the JPEG header are read.
bool is_candidate(const PdfObjectFacts& o, QpdfObjectModel& document, std::string& error) {
  if (!o.is_stream || !o.is_image || !o.has_dimensions || !o.is_dct || !o.is_rgb_or_grey || o.has_extras) return false;
  // No image below 8,000,000 pixels can pass is_large_image, so these are dropped before their
  // data is read.
  if (std::uint64_t{o.width} * o.height < 8'000'000) return false;
  const SharedBytes data = document.stored_data(o.number, o.generation, error);
  return data && is_large_image(o.width, o.height, data->size()) && read_jpeg_header(*data);
}

}  // namespace

// 5000 x 3000 is 15,000,000 pixels and passes at any length; 4000 x 2500 is 10,000,000 and needs
// at least 750,000 stored bytes.
bool is_large_image(std::uint64_t width, std::uint64_t height, std::uint64_t stored_length) {
  const std::uint64_t pixels = width * height;
  return pixels > 14'999'999 || (pixels >= 8'000'000 && stored_length >= 750'000);
}

base::Result<PdfImageScan, std::string> scan_pdf_images(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                                        const std::atomic<bool>* cancel) {
  const auto start = std::chrono::steady_clock::now();
  const std::size_t length = bytes->size();
  std::string error;
  PdfImageScan scan{QpdfObjectModel::parse(std::move(bytes), error), {}};
  if (!scan.document) return base::Err("Unable to inspect PDF: " + error);
  pdf_optimization_log()->debug("[pdf-optimization] PDF parsed in {}; bytes={}, objects={}", debug_duration_since(start), length,
                scan.document->object_count());
  std::uint8_t counter = 0;
  bool stopped = false;
  const bool walked = scan.document->for_each_object(
      [&](const PdfObjectFacts& object) {
        // The 8-bit counter wraps to 0 after 256 objects, so the flag is read at the first object
        // and at every 256th after it. The assignment yields true, so the callback returns false.
        if (counter++ == 0 && cancel && cancel->load(std::memory_order_relaxed)) return !(stopped = true);
        if (is_candidate(object, *scan.document, error))
          scan.candidates.push_back(ImageCandidate{object.number, object.generation, object.width, object.height});
        return error.empty();
      },
      error);
  if (!walked || !error.empty()) return base::Err("Unable to inspect PDF: " + error);
  // An empty list stands for a cancelled scan as well as for a PDF without large images; a caller
  // that must tell them apart checks its own flag.
  if (stopped) {
    pdf_optimization_log()->info("[pdf-optimization] Image scan cancelled");
    scan.candidates.clear();
    return scan;
  }
  pdf_optimization_log()->debug("[pdf-optimization] Image metadata scan completed in {}; candidates={}", debug_duration_since(start),
                scan.candidates.size());
  return scan;
}

}  // namespace wrenfold
