// UndoManager: takes back and redoes a document's own local commits, one step at a time.
//
//   kelm::UndoManager undo(doc, {.max_undo_steps = 100, .exclude_origin_prefixes = {"initial-load:"}});
//   doc.edit(...);                  // a local commit: one step
//   WF_TRY(bool undone, undo.undo());
//   undo.close_step();              // the next local commit begins a step of its own
//
// What it takes back:
//   - the entries of maps that the step wrote: each goes back to the value it had before,
//     unless a later commit (local or imported) has written it since, so another peer's edit is
//     never undone;
//   - the insertions into and deletions from lists (a move being one of each): the inverse
//     edit, carried past every edit that was not this manager's own since, so it removes just
//     the elements the step inserted and puts back the removed ones where their place is now.
//     A removed child container comes back as a new container with the content it had. An
//     element a movable list moved (or set) is moved back as itself, and gets its old value
//     back only where no one has set it since. A child map or list that a map entry held and
//     a step wrote over (with null, a value or another container) comes back the same way: a
//     new container with the content it had.
// Memory: each step's estimate (its entries, inverse edits and kept copies) is kept with it; when
// both stacks together pass `max_memory_bytes`, the oldest undo steps go first, and the redo
// steps (oldest first) only once no undo step is left. The document's undo_manager_memory and
// trim_all_undo_managers reach every manager that follows it.
// Steps of commits whose origin begins with an excluded prefix, imports and checkouts are not
// recorded. Texts, as edits or as child containers, are not taken back.
//
// To know what a commit overwrote or removed, the manager keeps the entries of every map and
// list of the document as the last event left them, brought up to date from each event's diffs.
// A removed child container's content is copied into the step that can put it back, and the
// manager's own record of it is dropped: the copy lives as long as that step.
#pragma once

#include <chrono>
#include <deque>
#include <limits>
#include <mutex>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/core/kelm_value.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/txn/undo_registry.hpp"
#include "kelm/undo/list_edit.hpp"

namespace kelm {

struct UndoOptions {
  std::size_t max_undo_steps = 100;
  // The bytes both stacks may hold; the maximum means no limit.
  std::uint64_t max_memory_bytes = std::numeric_limits<std::uint64_t>::max();
  // A commit within this time of the newest undo step joins it.
  std::chrono::milliseconds merge_interval{0};
  std::vector<std::string> exclude_origin_prefixes;
  // The value kept with a step as it is pushed onto the undo (true) or redo (false) stack.
  std::function<KelmValue(bool is_undo)> on_push;
  // Called with a step's value as it is taken from the undo (true) or redo (false) stack.
  std::function<void(bool is_undo, const KelmValue& value)> on_pop;
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

class UndoManager final : private UndoMemoryHolder {
 public:
  UndoManager(KelmDoc doc, UndoOptions options);
  ~UndoManager();
  UndoManager(const UndoManager&) = delete;
  UndoManager& operator=(const UndoManager&) = delete;

  // Whether a step was taken back (or redone).
  base::Result<bool, KelmError> undo();
  base::Result<bool, KelmError> redo();
  bool can_undo() const { return !undo_.empty(); }
  bool can_redo() const { return !redo_.empty(); }
  // The value kept with the step the next undo takes back.
  std::optional<KelmValue> top_undo_value() const;
  // Ends the merge interval of the newest step: the next local commit begins a step of its own
  // however soon it comes (a change the user should be able to take back alone).
  void close_step();

  // What the manager holds of containers: the maps and lists of the document it follows, and
  // the copies of removed child containers its undo and redo steps keep to put them back.
  struct Held {
    std::size_t followed_containers = 0;
    std::size_t kept_copies = 0;
    friend bool operator==(const Held&, const Held&) = default;
  };
  Held held() const;

  // The estimate of what the undo and redo steps hold, in bytes.
  std::uint64_t memory() const;
  // Drops the oldest steps until memory() is at most the limit; the bytes freed.
  std::uint64_t trim_to_limit();
  // A new limit applies from the next trim (the next step, undo, redo or document trim).
  void set_max_memory_bytes(std::uint64_t limit);
  std::size_t undo_count() const { return undo_.size(); }
  std::size_t redo_count() const { return redo_.size(); }

 private:
  struct Entry {
    ContainerID map;
    std::string key;
    std::optional<KelmValue> before;  // none: the key was absent
    std::optional<KelmValue> after;
    // Set when `before` was a child container: `before` is then its content, to put back as a
    // new container of this kind.
    std::optional<ContainerType> before_container;
  };
  using ListEdits = std::map<ContainerID, ListEdit>;
  struct Recorded {
    std::vector<Entry> entries;
    ListEdits lists;  // the inverse of each list's edit
    bool empty() const { return entries.empty() && lists.empty(); }
  };
  struct Step {
    Recorded recorded;
    // The lists' edits made since by others (imports, excluded commits), in the order made.
    ListEdits since;
    KelmValue value;
    std::chrono::steady_clock::time_point at;
    // Its estimate, until the step changes.
    mutable std::optional<std::uint64_t> bytes;
    // Closed by close_step(): no later commit joins it.
    bool closed = false;
  };
  using Stack = std::deque<Step>;
  enum class Applying { None, Undo, Redo };

  void on_event(const DocEvent& event);
  // Reads a container and those below it whole; each one read goes into `read`.
  void remember(const ContainerID& id, std::set<ContainerID>* read = nullptr);
  // Brings the shadows up to what the event left, from its diffs (`lists`: its list edits).
  void follow(const DocEvent& event, const ListEdits& lists);
  void follow_map(const ContainerID& id, const ResolvedMapDelta& delta, std::set<ContainerID>& removed,
                  std::set<ContainerID>& inserted);
  void follow_list(const ContainerID& id, const ListEdit& edit, std::set<ContainerID>& removed,
                   std::set<ContainerID>& inserted);
  // Starts an empty shadow for a child container that a parent just took in, unless known.
  void start_shadow(const ContainerID& id);
  bool followed(const ContainerID& id) const { return shadow_.count(id) || list_shadow_.count(id); }
  // Drops the shadows of a container cut off from the document, and of those below it.
  void forget(const ContainerID& id, const std::set<ContainerID>& keep);
  // The element of a movable list that stood at `index` before the event, if it still stands.
  std::optional<MovedElement> still_standing(const ContainerID& list, std::size_t index) const;
  std::optional<KelmValue> remembered(const ContainerID& map, const std::string& key) const;
  ListEditValue keep(const KelmValue& removed) const;
  KelmValue remembered_content(const ContainerID& id) const;
  void merge_into_top(Recorded recorded);
  void push(Stack& stack, bool is_undo, Recorded recorded);
  base::Result<bool, KelmError> apply(Stack& from, Stack& to, bool is_undo);
  static std::uint64_t step_memory(const Step& step);
  std::uint64_t undo_memory() override;
  std::optional<std::uint64_t> trim_if_idle() override;
  base::Result<void, KelmError> apply_list(Transaction& txn, const ContainerID& id, const ListEdit& edit);

  KelmDoc doc_;
  UndoOptions options_;
  DocCore::SubscriptionId subscription_;
  // Every map entry as the document last showed it, to know what a local commit overwrote.
  std::map<ContainerID, std::map<std::string, KelmValue>> shadow_;
  // And every list's elements, to know what a local commit removed.
  std::map<ContainerID, std::vector<KelmValue>> list_shadow_;
  // And the identities of a movable list's elements, in the same order, to tell a move from a
  // removal.
  std::map<ContainerID, std::vector<IdLp>> element_shadow_;
  Stack undo_;
  Stack redo_;
  // Held while the manager follows an event, undoes, redoes or trims; the document's trim skips
  // a manager another thread holds.
  mutable std::recursive_mutex busy_;
  Applying applying_ = Applying::None;
  Recorded applied_;  // the inverse of what the running undo or redo wrote
};

}  // namespace kelm
