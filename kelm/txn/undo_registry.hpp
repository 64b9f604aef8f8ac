// UndoRegistry: the undo managers that follow one document, for the document's memory reports
// and trims (an undo manager registers itself while it lives).
//
//   std::uint64_t held = core->undo_registry().memory();     // what the managers' steps hold
//   std::uint64_t freed = core->undo_registry().trim_all();  // each brought under its limit
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace kelm {

class UndoMemoryHolder {
 public:
  virtual ~UndoMemoryHolder() = default;
  // The estimate of what its undo and redo steps hold, in bytes.
  virtual std::uint64_t undo_memory() = 0;
  // Drops its oldest steps until it is under its limit; the bytes freed, or none when it is in
  // use (undoing, or following an event) and was left alone.
  virtual std::optional<std::uint64_t> trim_if_idle() = 0;
};

class UndoRegistry {
 public:
  void add(UndoMemoryHolder* holder);
  void remove(UndoMemoryHolder* holder);
  std::uint64_t memory() const;
  // Trims every manager not in use; the bytes freed in all.
  std::uint64_t trim_all() const;
  std::size_t size() const;

 private:
  // Held while a manager is asked, so that one going away waits for the answer.
  mutable std::mutex lock_;
  std::vector<UndoMemoryHolder*> holders_;
};

}  // namespace kelm
