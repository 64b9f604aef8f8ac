// The one adapter over QPDF, the PDF object model: parse from bytes, walk the objects with the
// facts the image scan asks about, read and replace image streams, save with a cross-reference
// stream. QPDF 11's headers build with GCC only in C++20 (clang 14 refuses its JSON.hh), so they
// stay inside qpdf_object_model.cpp, and this header keeps to C++17.
//
//   std::string error;
//   auto model = QpdfObjectModel::parse(bytes, error);        // null, with the library's text
//   model->for_each_object([](const PdfObjectFacts& o) { ...; return true; }, error);
//   model->replace_image(12, 0, jpeg, 1600, 1200, true, error);
//   auto saved = model->save(error);
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QPDF;

namespace wrenfold {

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// What the image scan needs to know of one object, read from its dictionary without resolving
// references (a reference where a value is expected fails the rule it belongs to).
struct PdfObjectFacts {
  std::uint32_t number = 0;
  std::uint16_t generation = 0;
  bool is_stream = false;
  bool is_image = false;                  // /Subtype is the name /Image
  bool has_dimensions = false;            // /Width and /Height are direct integers in 0..2^32-1
  std::uint32_t width = 0, height = 0;
  bool is_dct = false;                    // /Filter is the single name /DCTDecode
  bool is_rgb_or_grey = false;            // /ColorSpace is the name /DeviceRGB or /DeviceGray
  bool has_extras = false;                // /Decode, /Mask or /SMask present
};

class QpdfObjectModel {
 public:
  static std::unique_ptr<QpdfObjectModel> parse(SharedBytes bytes, std::string& error);
  ~QpdfObjectModel();

  std::size_t object_count() const { return object_count_; }
  // Ascending (number, generation); `visit` returns false to stop. False with `error` when the
  // library fails on the way.
  bool for_each_object(const std::function<bool(const PdfObjectFacts&)>& visit, std::string& error);
  // The stored (still encoded) data of a stream; null when there is no such stream.
  SharedBytes stored_data(std::uint32_t number, std::uint16_t generation, std::string& error);
  // New JPEG data with its size and colour space; false when there is no such stream (error
  // empty) or the library failed (error set).
  bool replace_image(std::uint32_t number, std::uint16_t generation, const std::vector<std::uint8_t>& jpeg,
                     std::uint32_t width, std::uint32_t height, bool grey, std::string& error);
  // Object streams, a cross-reference stream (version 1.5 at least), every object kept.
  SharedBytes save(std::string& error);
  std::vector<std::pair<std::uint32_t, std::uint16_t>> object_ids(std::string& error);

 private:
  QpdfObjectModel() = default;
  SharedBytes input_;  // QPDF reads from these
  std::unique_ptr<QPDF> document_;
  std::size_t object_count_ = 0;
};

}  // namespace wrenfold
