// The one mapping between a JSON state object and the containers of a KelmDoc, used by every
// writer and reader of a show's two shared documents (and by the windows' replicas, which read
// the same layout):
//   - a top-level object is the root map of its key, a top-level array the root list of its key;
//   - top-level scalars, and the entries of a top-level "root" object, live in the root map "root";
//   - below the top level objects are child maps, arrays child lists, scalars plain values;
//   - a top-level key in the engine's mergeable-child name form is refused before anything is
//     written (such a root stands for a map's child, which the engine insists must exist).
//
//   WF_TRY_VOID(populate_doc_from_json(doc, show_value));        // a new document
//   WF_TRY_VOID(sync_doc_with_json(doc, edited_value));          // an existing one, in place
//   json::value back = crdt_doc_to_state(doc).value();          // "defaultUsername" on top again
//
// Writes edit in place: a map that stays a map keeps its identity and only its changed keys
// change; a list item keeps its identity when it is an object with the same "id" or sits at the
// same place with an equal value, so concurrent edits of other items survive the merge. An
// integer beyond the signed 64-bit range is stored as the nearest Double. A write is one
// transaction, refused whole before any edit when the state holds a number that is not finite,
// and undone when an edit fails part-way (the .cpp says why).
#pragma once

#include <functional>
#include <string>

#include <boost/json/value.hpp>

#include "base/result.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {
class KelmDoc;  // kelm/doc/kelm_doc.hpp, for the units that work on the document
}  // namespace kelm

namespace wrenfold::app {

class CrdtWriteError {
 public:
  enum class Kind { Serialization, InsertContainerIntoMap, InsertValueIntoMap, InsertContainerIntoList, InsertValueIntoList, Io };
  CrdtWriteError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind() const { return kind_; }
  // The carried text alone (the engine's message for the insert kinds).
  const std::string& text() const { return text_; }
  // The kind's prefix and the text: "Failed to insert value into Kelm map: ...".
  std::string to_string() const;

 private:
  Kind kind_;
  std::string text_;
};

// Names the first number the documents must not hold: "the number at /cues/0/x is not finite";
// nothing for a sound value.
base::Result<void, std::string> check_crdt_numbers(const boost::json::value& value);

// A JSON scalar as the engine value it is stored as; "Containers must be inserted through a Kelm
// map or list" for an array or object.
base::Result<kelm::KelmValue, std::string> json_scalar_to_kelm_value(const boost::json::value& value);

// Fills a new document from a state object in one commit; a state that is not an object writes
// nothing. On an error the caller drops the document.
base::Result<void, CrdtWriteError> populate_doc_from_json(const kelm::KelmDoc& doc, const boost::json::value& state);

// Called before every engine edit of a write; an error it returns stands for the engine's (tests
// use it to fail a write part-way).
using CrdtEditProbe = std::function<base::Result<void, kelm::KelmError>()>;

// Brings an existing document to state in one commit. "CRDT state must be a JSON object" for
// anything else; a number check or an edit failure leaves the document's content as it was and
// returns the error's text. Root containers whose key left the state keep their last content.
base::Result<void, std::string> sync_doc_with_json(const kelm::KelmDoc& doc, const boost::json::value& state,
                                                   const CrdtEditProbe& probe = {});

// Every root container under its name (the layout form), as a value and as compact text.
base::Result<boost::json::value, std::string> crdt_doc_to_layout(const kelm::KelmDoc& doc);
base::Result<std::string, std::string> crdt_doc_to_json(const kelm::KelmDoc& doc);
// The state form: the scalar entries of the root map "root" back on the top level (a show's
// "defaultUsername"), its container entries under "root" (a session's "timers").
base::Result<boost::json::value, std::string> crdt_doc_to_state(const kelm::KelmDoc& doc);

}  // namespace wrenfold::app
