// Finds the images of a scanned script: large baseline JPEG streams in DeviceRGB or DeviceGray,
// with none of the extras (Decode, Mask, SMask) a re-encode could not keep.
//
//   auto scan = scan_pdf_images(bytes, &cancel);   // "Unable to inspect PDF: …" when unparsable
//   scan->candidates                              // ascending object ids
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/pdf/optimization/qpdf_object_model.hpp"
#include "base/result.hpp"

namespace wrenfold {

struct ImageCandidate {
  std::uint32_t object_number = 0;
  std::uint16_t generation = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const ImageCandidate&, const ImageCandidate&) = default;
};

struct PdfImageScan {
  std::unique_ptr<QpdfObjectModel> document;
  std::vector<ImageCandidate> candidates;
};

// Pixels and stored length that make an image worth re-encoding.
bool is_large_image(std::uint64_t width, std::uint64_t height, std::uint64_t stored_length);

base::Result<PdfImageScan, std::string> scan_pdf_images(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                                        const std::atomic<bool>* cancel);

}  // namespace wrenfold
