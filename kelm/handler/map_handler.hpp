// MapHandler: reads and edits one map container, or a detached map built before it is inserted.
//
//   kelm::MapHandler meta;                                    // detached
//   WF_TRY_VOID(meta.insert(nullptr, "colour", kelm::KelmValue::string("red")));
//   WF_TRY(kelm::Handler child, meta.insert_container(nullptr, "notes", kelm::Handler(kelm::ListHandler())));
//   kelm::KelmValue v = meta.get_value();                    // {"colour": "red", ...}
//
// Detached edits take no transaction (given one: MisuseDetachedContainer "inner_state", since
// nothing could be recorded into it); attached edits need one (AutoCommitNotStarted without). A child container inserted into an attached map gets a new container whose id is
// that of the op that inserts it; the child's content is copied in through the transaction.
#pragma once

#include <optional>
#include <string>

#include "kelm/handler/handler_base.hpp"

namespace kelm {

class Handler;
struct DetachedMapContent;

class MapHandler : public HandlerBase<DetachedMapContent> {
 public:
  MapHandler();  // a new, empty detached map
  explicit MapHandler(AttachedRef ref);

  base::Result<void, KelmError> insert(Transaction* txn, const std::string& key, KelmValue value);
  // The handler now in the map: the detached child itself, or the new attached container.
  base::Result<Handler, KelmError> insert_container(Transaction* txn, const std::string& key, const Handler& child);
  base::Result<void, KelmError> remove(Transaction* txn, const std::string& key);

  // Attached: child containers as container values. Detached: child handlers by their values.
  KelmValue get_value() const;
  KelmValue get_deep_value() const;
  std::size_t len() const;

  // Copies every entry of this map (attached or detached) into target through txn.
  base::Result<void, KelmError> transfer_into(Transaction& txn, const MapHandler& target) const;

 private:
  KelmValue read(bool deep) const;
};

}  // namespace kelm
