// Shared application state handed out by type: each type is registered once and every holder
// of the shell can reach it (the list of files given at start, the exit-allowed flag, the
// application-state actor's reference, ...). The values guard themselves; the registry only
// guards its map.
#pragma once

#include <any>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace wrenfold::shell {

class StateRegistry {
 public:
  // Registers `value` as the state of type T; false (and nothing changed) when T already has one.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return states_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  // The state of type T, or null when none is registered yet.
  template <class T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : std::any_cast<std::shared_ptr<T>>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::any> states_;
};

}  // namespace wrenfold::shell
