// A document's two shared documents, "show" and "session", behind one small interface. Today
// each holds its JSON state and answers with it; the CRDT engine's documents take their place
// behind the same interface once the engine has documents, and the synchronisation commands
// (snapshots, updates, version vectors) come with them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "base/result.hpp"

namespace wrenfold::app {

enum class CrdtDocKind { Show, Session };
std::string_view crdt_doc_kind_name(CrdtDocKind kind);  // "show", "session"

class CrdtDocument {
 public:
  virtual ~CrdtDocument() = default;
  // The whole document as JSON: every root container under its name.
  virtual boost::json::value to_json() const = 0;
  // The same as compact JSON text; documents that can keep it between changes override this.
  virtual std::string to_json_text() const;
  // Replaces the document's content by `state`; refused (nothing changed) when the state holds a
  // number that is not finite.
  virtual base::Result<void, std::string> write_json(const boost::json::value& state) = 0;
};

// A new document holding `state` (an object), or the write's error text.
base::Result<std::shared_ptr<CrdtDocument>, std::string> new_doc_from_state(const boost::json::value& state);

// The session document every new document starts from.
boost::json::value initial_session_state();

// An error naming the first number in `value` that is not finite; nothing for a sound value.
base::Result<void, std::string> check_finite_numbers(const boost::json::value& value);

}  // namespace wrenfold::app
