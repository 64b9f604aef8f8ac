// The binary frames of a collaboration session, one per WebSocket binary message: a kind byte,
// then for updates and version vectors a big-endian 32-bit length of blob 1 and the blobs.
//
//   kind 2          PDF bytes (bytes 1..)
//   kind 3 + doc    L, version vector (L bytes), update or snapshot (the rest)
//   kind 5 + doc    L, version vector (exactly the rest, never empty)
//
//   std::string wire = encode_collaboration_frame(CollabDocKind::Show, vv, update);
//   std::optional<CollaborationFrame> frame = decode_collaboration_frame(wire);   // none: invalid
//
// The blobs are the engine's own encodings and pass through untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace wrenfold {

// The document a frame is about: show = 0, session = 1.
enum class CollabDocKind : std::uint8_t { Show = 0, Session = 1 };

struct PdfFrame {
  std::string pdf;
  friend bool operator==(const PdfFrame&, const PdfFrame&) = default;
};
struct CrdtUpdateFrame {
  CollabDocKind doc_kind;
  std::string vv;
  std::string update;
  friend bool operator==(const CrdtUpdateFrame&, const CrdtUpdateFrame&) = default;
};
struct CrdtVvFrame {
  CollabDocKind doc_kind;
  std::string vv;
  friend bool operator==(const CrdtVvFrame&, const CrdtVvFrame&) = default;
};
using CollaborationFrame = std::variant<PdfFrame, CrdtUpdateFrame, CrdtVvFrame>;

std::string encode_collaboration_frame(CollabDocKind kind, std::string_view vv, std::string_view update);
std::string encode_vv_frame(CollabDocKind kind, std::string_view vv);
std::string encode_pdf_frame(std::string_view pdf);
std::optional<CollaborationFrame> decode_collaboration_frame(std::string_view message);

}  // namespace wrenfold
