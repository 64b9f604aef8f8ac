/*
 * Builds and reads the binary frames. The document is added to the base kind, so a session update
 * is 3 + 1 = 4 and a session version vector 5 + 1 = 6; the decoder subtracts the same base to get
 * it back.
 */
#include "common/collab_messages/collab_frame.hpp"

namespace wrenfold {

namespace {

constexpr std::uint8_t kPdfKind = 2;
constexpr std::uint8_t kUpdateKind = 3;
constexpr std::uint8_t kVvKind = 5;
constexpr std::size_t kHeader = 5;

std::string with_length_header(std::uint8_t kind, std::string_view vv, std::string_view rest) {
  std::string out;
  out.reserve(kHeader + vv.size() + rest.size());
  // The header has 32 bits for the length, so vv must be shorter than 4 GiB.
  const auto length = static_cast<std::uint32_t>(vv.size());
  out.push_back(static_cast<char>(kind));
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((length >> shift) & 0xff));
  out.append(vv);
  out.append(rest);
  return out;
}

std::uint32_t read_length(std::string_view message) {
  std::uint32_t length = 0;
  // The caller must have checked for kHeader bytes. The cast keeps a byte such as 0xff from being
  // sign-extended where char is signed.
  for (std::size_t i = 1; i < kHeader; ++i) length = (length << 8) | static_cast<std::uint8_t>(message[i]);
  return length;
}

}  // namespace

std::string encode_collaboration_frame(CollabDocKind kind, std::string_view vv, std::string_view update) {
  return with_length_header(static_cast<std::uint8_t>(kUpdateKind + static_cast<std::uint8_t>(kind)), vv, update);
}

std::string encode_vv_frame(CollabDocKind kind, std::string_view vv) {
  return with_length_header(static_cast<std::uint8_t>(kVvKind + static_cast<std::uint8_t>(kind)), vv, {});
}

std::string encode_pdf_frame(std::string_view pdf) {
  std::string out;
  out.reserve(1 + pdf.size());
  out.push_back(static_cast<char>(kPdfKind));
  out.append(pdf);
  return out;
}

std::optional<CollaborationFrame> decode_collaboration_frame(std::string_view message) {
  if (message.empty()) return std::nullopt;
  const auto kind = static_cast<std::uint8_t>(message[0]);
  // Handled before the size check, since a PDF frame has no length field and may be the kind byte
  // alone.
  if (kind == kPdfKind) return PdfFrame{std::string(message.substr(1))};
  if (kind < kUpdateKind || kind > kVvKind + 1 || message.size() < kHeader) return std::nullopt;
  const std::size_t length = read_length(message);
  const std::size_t available = message.size() - kHeader;
  if (kind < kVvKind) {
    // Either blob may be empty, but not both. With length 2 and 8 bytes available, vv takes 2 and
    // the update the other 6.
    if (length > available || (length == 0 && available == 0)) return std::nullopt;
    return CrdtUpdateFrame{static_cast<CollabDocKind>(kind - kUpdateKind), std::string(message.substr(kHeader, length)),
                           std::string(message.substr(kHeader + length))};
  }
  // Nothing may follow the version vector, so the length must match exactly.
  if (length != available || length == 0) return std::nullopt;
  return CrdtVvFrame{static_cast<CollabDocKind>(kind - kVvKind), std::string(message.substr(kHeader))};
}

}  // namespace wrenfold
