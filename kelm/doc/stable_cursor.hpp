// StableCursor: a stable place in a text, list or movable list (the web build's Cursor; the
// engine's own Cursor is a place in a tracker's rope). It names an element and a side of it
// (or the container's end), so that it follows the element through every edit, local or
// concurrent, made before it; its bytes travel between peers and resolve on any replica.
//
//   WF_TRY(kelm::StableCursor c, kelm::get_cursor(doc, notes_id, 5, kelm::CursorSide::Before));
//   kelm::Bytes b = c.encode();                         // keep or send
//   WF_TRY(kelm::StableCursor back, kelm::StableCursor::decode(b));
//   WF_TRY(kelm::CursorPos at, kelm::get_cursor_pos(doc, back));   // at.pos: where it stands now
//
// Choices:
// - Positions count elements, and in a text Unicode code points (the unit the web build's text
//   operations use); mark anchors count for nothing.
// - Before names the element at pos and resolves to that element's index; After names the element
//   at pos - 1 and resolves to its index + 1. Both stand at the gap pos when made. Before at the
//   container's length is the End cursor (resolves to the length); After at 0 names the element
//   at 0 with Before instead, the same gap.
// - A text or list element is named by the id of the op that inserted it (peer, counter); a
//   movable-list element by its Lamport id (peer, Lamport), the identity it keeps across moves.
// - An element deleted since resolves to where it stood: the number of visible elements before
//   its place in the container's history (its tombstone), either side alike, and `deleted` says
//   so. The states keep no deleted elements, so the container's ops are replayed to find that
//   place (a cost paid only for deleted elements). A movable-list element that was moved before
//   it was deleted resolves to where it was first inserted.
// - Pending local edits are committed before a cursor resolves, so that the history the replay
//   reads holds everything the state shows.
// - Bytes: format byte 1, side byte (0 Before, 1 After, 2 End), then for Before and After the
//   peer and the counter (or Lamport) as unsigned LEB128, then the container id in its binary
//   form to the end. Anything else is refused with "Decode cursor failed".
#pragma once

#include <cstdint>
#include <optional>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

class KelmDoc;

enum class CursorSide : std::uint8_t { Before = 0, After = 1, End = 2 };

struct StableCursor {
  ContainerID container;
  std::optional<ID> elem;  // none for End
  CursorSide side = CursorSide::End;

  Bytes encode() const;
  static base::Result<StableCursor, KelmError> decode(BytesView bytes);
  friend bool operator==(const StableCursor&, const StableCursor&) = default;
};

struct CursorPos {
  std::uint64_t pos = 0;
  bool deleted = false;  // the element is gone: pos is where it stood
};

// ArgErr for a container that is not a text, list or movable list, NotFoundError for one the
// document does not know, OutOfBound for pos past the length.
base::Result<StableCursor, KelmError> get_cursor(const KelmDoc& doc, const ContainerID& container, std::uint64_t pos,
                                           CursorSide side);
// NotFoundError when the document knows neither the container nor (for a deleted element) the
// op that made the element, as when its history was trimmed away or has not arrived yet.
base::Result<CursorPos, KelmError> get_cursor_pos(const KelmDoc& doc, const StableCursor& cursor);

}  // namespace kelm
