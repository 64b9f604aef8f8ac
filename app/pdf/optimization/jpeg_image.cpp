/*
 * Turns JPEG bytes into packed 8-bit pixels, shrinks them by averaging and packs them into JPEG
 * again. Reading the header and decoding begin alike: open a TurboJPEG handle, then let the header
 * give size and colour. Each codec call opens its own handle, which is freed on return. Failures
 * come back as error text, except in the downscale, which has no error path and relies on its
 * caller for a valid target size.
 */
#include "app/pdf/optimization/jpeg_image.hpp"

#include <memory>

#include <turbojpeg.h>

namespace wrenfold {

namespace {

using Handle = std::unique_ptr<void, int (*)(tjhandle)>;

// The text belongs to the codec, so it is copied into a string before the handle goes away.
std::string codec_error(tjhandle handle) { return tjGetErrorStr2(handle); }

struct Header {
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
};

base::Result<Header, std::string> header_of(tjhandle handle, std::span<const std::uint8_t> jpeg) {
  Header h;
  if (tjDecompressHeader3(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &h.width, &h.height,
                          &h.subsampling, &h.colorspace) != 0)
    return base::Err(codec_error(handle));
  // Both sides are above zero from here on, which the casts to unsigned and the later size
  // arithmetic rely on.
  if (h.width <= 0 || h.height <= 0) return base::Err(std::string("the image has no pixels"));
  return h;
}

Handle decompressor() { return Handle(tjInitDecompress(), tjDestroy); }

}  // namespace

base::Result<Image, std::string> read_jpeg_header(std::span<const std::uint8_t> jpeg) {
  Handle handle = decompressor();
  // Without a handle there is no instance to ask, so null fetches the codec's global error text.
  if (!handle) return base::Err(std::string(tjGetErrorStr2(nullptr)));
  auto header = header_of(handle.get(), jpeg);
  if (!header) return base::Err(std::move(header).error());
  const std::uint32_t channels = header->colorspace == TJCS_GRAY ? 1 : 3;
  return Image{static_cast<std::uint32_t>(header->width), static_cast<std::uint32_t>(header->height), channels, {}};
}

base::Result<Image, std::string> decode_jpeg(std::span<const std::uint8_t> jpeg, std::uint64_t max_bytes) {
  Handle handle = decompressor();
  if (!handle) return base::Err(std::string(tjGetErrorStr2(nullptr)));
  auto header = header_of(handle.get(), jpeg);
  if (!header) return base::Err(std::move(header).error());
  Image image{static_cast<std::uint32_t>(header->width), static_cast<std::uint32_t>(header->height),
              header->colorspace == TJCS_GRAY ? 1u : 3u, {}};
  // Computed in 64 bits from the first factor on: 40000 x 40000 RGB is 4,800,000,000 bytes, too
  // many for 32 bits.
  const std::uint64_t size = std::uint64_t{image.width} * image.height * image.channels;
  // Tested before the buffer is allocated, so a header that claims a huge size costs no memory.
  if (size > max_bytes)
    return base::Err("the decoded image would take " + std::to_string(size) + " bytes, more than " +
                     std::to_string(max_bytes));
  image.pixels.resize(static_cast<std::size_t>(size));
  // Pitch 0 means rows without padding, the layout the downscale assumes when it looks up a row.
  // Stopping on warnings turns damaged or cut-off data into an error instead of a partly decoded
  // picture.
  if (tjDecompress2(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), image.pixels.data(),
                    header->width, 0, header->height, image.channels == 1 ? TJPF_GRAY : TJPF_RGB,
                    TJFLAG_STOPONWARNING) != 0)
    return base::Err(codec_error(handle.get()));
  return image;
}

Image downscale_area_average(const Image& source, std::uint32_t width, std::uint32_t height) {
  Image target{width, height, source.channels, {}};
  target.pixels.resize(std::size_t{width} * height * source.channels);
  const std::uint32_t c = source.channels;
  // Column spans: target column x covers source columns [x0[x], x0[x + 1]).
  std::vector<std::uint32_t> x0(width + 1);
  // Shrinking 5 columns to 2 gives the edges 0, 2, 5, so the spans hold 2 and 3 columns. The last
  // edge equals the source width, so no column is lost.
  for (std::uint32_t x = 0; x <= width; ++x)
    x0[x] = static_cast<std::uint32_t>(std::uint64_t{x} * source.width / width);
  std::vector<std::uint64_t> sums(std::size_t{width} * c);
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto y_begin = static_cast<std::uint32_t>(std::uint64_t{y} * source.height / height);
    const auto y_end = static_cast<std::uint32_t>(std::uint64_t{y + 1} * source.height / height);
    // One row of sums serves every target row, so it has to be cleared each time.
    std::fill(sums.begin(), sums.end(), 0);
    for (std::uint32_t sy = y_begin; sy < y_end; ++sy) {
      const std::uint8_t* row = &source.pixels[std::size_t{sy} * source.width * c];
      for (std::uint32_t x = 0; x < width; ++x)
        for (std::uint32_t sx = x0[x]; sx < x0[x + 1]; ++sx)
          for (std::uint32_t k = 0; k < c; ++k) sums[std::size_t{x} * c + k] += row[std::size_t{sx} * c + k];
    }
    std::uint8_t* out = &target.pixels[std::size_t{y} * width * c];
    for (std::uint32_t x = 0; x < width; ++x) {
      // Spans differ in size, so the divisor is worked out per target pixel. It is above zero only
      // while the target is no larger than the source; a larger target would leave empty spans.
      const std::uint64_t count = std::uint64_t{x0[x + 1] - x0[x]} * (y_end - y_begin);
      // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) / 4 = 3,
      // not 2.
      for (std::uint32_t k = 0; k < c; ++k)
        out[std::size_t{x} * c + k] = static_cast<std::uint8_t>((sums[std::size_t{x} * c + k] + count / 2) / count);
    }
  }
  return target;
}

base::Result<std::vector<std::uint8_t>, std::string> encode_jpeg(const Image& image, int quality) {
  Handle handle(tjInitCompress(), tjDestroy);
  if (!handle) return base::Err(std::string(tjGetErrorStr2(nullptr)));
  unsigned char* buffer = nullptr;  // grown by the codec
  unsigned long size = 0;
  const bool grey = image.channels == 1;
  const int rc = tjCompress2(handle.get(), image.pixels.data(), static_cast<int>(image.width), 0,
                             static_cast<int>(image.height), grey ? TJPF_GRAY : TJPF_RGB, &buffer, &size,
                             grey ? TJSAMP_GRAY : TJSAMP_420, quality, 0);
  // Takes ownership before the result is tested, so a buffer left by a failed call is freed too.
  // Memory from the codec must go back through tjFree.
  std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(buffer, tjFree);
  if (rc != 0) return base::Err(codec_error(handle.get()));
  return std::vector<std::uint8_t>(buffer, buffer + size);
}

}  // namespace wrenfold
