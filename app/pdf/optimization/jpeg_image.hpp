// JPEG decoding and encoding (TurboJPEG) and our own area-averaging downscale.
//
//   auto image = decode_jpeg(bytes, 512 << 20);     // grey stays grey (1 channel), else RGB (3)
//   Image small = downscale_area_average(*image, 1600, 1200);
//   auto jpeg = encode_jpeg(small, 72);             // baseline JPEG
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace wrenfold {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 0;  // 1: 8-bit grey, 3: 8-bit RGB
  std::vector<std::uint8_t> pixels;
};

// Reads the header only; fails on data that is not JPEG.
base::Result<Image, std::string> read_jpeg_header(std::span<const std::uint8_t> jpeg);
// Refuses an image whose decoded pixels would take more than `max_bytes`.
base::Result<Image, std::string> decode_jpeg(std::span<const std::uint8_t> jpeg, std::uint64_t max_bytes);
// Every source pixel falls into exactly one target pixel, whose value is the rounded mean of its
// source pixels. The target must be no larger than the source in either direction.
Image downscale_area_average(const Image& source, std::uint32_t width, std::uint32_t height);
base::Result<std::vector<std::uint8_t>, std::string> encode_jpeg(const Image& image, int quality);

}  // namespace wrenfold
