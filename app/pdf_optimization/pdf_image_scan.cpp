/*
 * Parses a PDF held in memory and lists its large JPEG images whose dictionaries are simple and
 * direct. scan_pdf_images hands each object to candidate_of, which goes from cheap dictionary
 * checks to reading the stored bytes. The result owns both the input and the QPDF document that
 * reads from it. An exception from parsing or from a single object turns the whole scan into an
 * error, while cancelling gives a successful but empty result.
 */
#include "app/pdf_optimization/pdf_image_scan.hpp"

#include <chrono>
#include <optional>

#include <qpdf/QPDFExc.hh>
#include <spdlog/spdlog.h>

#include "app/pdf_optimization/jpeg_image.hpp"

namespace wrenfold {

namespace {

double elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// A direct integer in 0..2^32-1.
std::optional<std::uint32_t> direct_dimension(QPDFObjectHandle value) {
  // A reference is turned down even if it leads to an integer. A missing key reads as null and
  // fails here too.
  if (value.isIndirect() || !value.isInteger()) return std::nullopt;
  const long long v = value.getIntValue();
  if (v < 0 || v > 0xFFFFFFFFLL) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

// An array of filters is not a name, so an image with [/DCTDecode] is passed over.
bool direct_name(QPDFObjectHandle value, std::initializer_list<const char*> names) {
  if (value.isIndirect() || !value.isName()) return false;
  const std::string name = value.getName();
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

std::optional<ImageCandidate> candidate_of(QPDFObjectHandle object) {
  if (!object.isStream()) return std::nullopt;
  QPDFObjectHandle dict = object.getDict();
  if (!direct_name(dict.getKey("/Subtype"), {"/Image"})) return std::nullopt;
  const auto width = direct_dimension(dict.getKey("/Width"));
  const auto height = direct_dimension(dict.getKey("/Height"));
  if (!width || !height) return std::nullopt;
  if (!direct_name(dict.getKey("/Filter"), {"/DCTDecode"})) return std::nullopt;
  if (!direct_name(dict.getKey("/ColorSpace"), {"/DeviceRGB", "/DeviceGray"})) return std::nullopt;
  if (dict.hasKey("/Decode") || dict.hasKey("/Mask") || dict.hasKey("/SMask")) return std::nullopt;
  // Widened before multiplying: two 32-bit factors always fit in 64 bits.
  const std::uint64_t pixels = std::uint64_t{*width} * *height;
  if (pixels < 8'000'000) return std::nullopt;  // before the stream is read
  // Raw data is the JPEG as stored, not its pixels, so the size judged next is the compressed one.
  const auto data = object.getRawStreamData();
  if (!is_large_image(*width, *height, data->getSize())) return std::nullopt;
  if (!read_jpeg_header({data->getBuffer(), data->getSize()})) return std::nullopt;
  const QPDFObjGen id = object.getObjGen();
  return ImageCandidate{static_cast<std::uint32_t>(id.getObj()), static_cast<std::uint16_t>(id.getGen()), *width,
                        *height};
}

}  // namespace

// From 15,000,000 pixels the stored size no longer matters: 5000 by 3000 is large at any length,
// while 4000 by 3000 needs at least 750,000 bytes.
bool is_large_image(std::uint64_t width, std::uint64_t height, std::uint64_t stored_length) {
  const std::uint64_t pixels = width * height;
  return pixels > 14'999'999 || (pixels >= 8'000'000 && stored_length >= 750'000);
}

base::Result<PdfImageScan, std::string> scan_pdf_images(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                                        const std::atomic<bool>* cancel) {
  const auto start = std::chrono::steady_clock::now();
  PdfImageScan scan{std::move(bytes), std::make_unique<QPDF>(), {}};
  try {
    scan.document->setSuppressWarnings(true);
    // qpdf reads from this buffer without copying it, so scan.input must live as long as the
    // document. The file name only labels qpdf's messages.
    scan.document->processMemoryFile("script.pdf", reinterpret_cast<const char*>(scan.input->data()),
                                     scan.input->size());
    const auto objects = scan.document->getAllObjects();
    spdlog::debug("[pdf-optimization] PDF parsed in {:.2f}ms; bytes={}, objects={}", elapsed_ms(start),
                  scan.input->size(), objects.size());
    // Wraps from 255 to 0 on purpose: the flag is read at objects 0, 256, 512 and so on.
    std::uint8_t counter = 0;
    for (const auto& object : objects) {
      if (counter++ == 0 && cancel && cancel->load(std::memory_order_relaxed)) {
        spdlog::info("[pdf-optimization] Image scan cancelled");
        scan.candidates.clear();
        return scan;
      }
      if (auto candidate = candidate_of(object)) scan.candidates.push_back(*candidate);
    }
  } catch (const std::exception& e) {
    return base::Err(std::string("Unable to inspect PDF: ") + e.what());
  }
  spdlog::debug("[pdf-optimization] Image metadata scan completed in {:.2f}ms; candidates={}", elapsed_ms(start),
                scan.candidates.size());
  return scan;
}

}  // namespace wrenfold
