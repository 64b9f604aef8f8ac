// Where a container sits in its document: the chain of containers from its root down to it, each
// with its place in its parent (a map key, a list position, a tree node; the root's own name
// first). Events carry it so that a subscriber can tell where a change happened; a container
// with no path (taken out of its parent, or never attached) is no longer part of the document.
//
//   std::optional<kelm::ContainerPath> path = kelm::container_path(state, text_idx);
//   // steps(): [(cid:root-show:Map, "show"), (cid:1@3:List, "cues"), (cid:4@3:Text, 0)]
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "kelm/arena/container_idx.hpp"
#include "kelm/container/tree/tree_state.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/core/internal_string.hpp"

namespace kelm {

class DocumentState;

// A map key (or a root's name), a position in a list or movable list, or a tree node.
using PathIndex = std::variant<InternalString, std::uint64_t, TreeID>;
using PathStep = std::pair<ContainerID, PathIndex>;

// The steps from a root down to a container. A path shares its parent's steps, so the paths of a
// batch that reaches N levels down cost N steps in all, not one walk to the root per container.
class ContainerPath {
 public:
  ContainerPath() = default;
  ContainerPath(std::initializer_list<PathStep> steps);
  explicit ContainerPath(const std::vector<PathStep>& steps);
  ContainerPath(const ContainerPath&) = default;
  ContainerPath(ContainerPath&&) noexcept = default;
  ContainerPath& operator=(const ContainerPath& other);
  ContainerPath& operator=(ContainerPath&& other) noexcept;
  ~ContainerPath();

  // This path with one more step below it; this path stays as it is.
  ContainerPath child(ContainerID id, PathIndex index) const;
  std::size_t size() const { return leaf_ ? leaf_->size : 0; }
  bool empty() const { return !leaf_; }
  // The container itself (the path must not be empty).
  const PathStep& back() const { return leaf_->step; }
  // Root first.
  std::vector<PathStep> steps() const;
  // From the container up to its root, until `visit` answers false. `shared` names the step's
  // place in memory: equal for every path that holds this step and everything above it.
  template <class Visit>
  void walk_up(Visit&& visit) const {
    for (const Node* n = leaf_.get(); n; n = n->up.get()) {
      if (!visit(n->step, static_cast<const void*>(n))) return;
    }
  }
  friend bool operator==(const ContainerPath& a, const ContainerPath& b);

 private:
  struct Node {
    PathStep step;
    std::shared_ptr<Node> up;
    std::size_t size = 1;
  };
  void release() noexcept;
  std::shared_ptr<Node> leaf_;
};

// The paths found during one batch, by container. Valid while the containers above those asked
// for keep their children where they are: a batch applies parents before children, so a path is
// asked for only once everything above it has changed.
using ContainerPathCache = std::unordered_map<ContainerIdx, ContainerPath>;

// None when the arena does not know the index or the container is not reachable from a root.
// With a cache, the walk up stops at the first container whose path it holds, and every path
// it finds on the way goes into it.
std::optional<ContainerPath> container_path(DocumentState& state, ContainerIdx idx,
                                            ContainerPathCache* cache = nullptr);
// Where the parent's state holds the child now; none when it does not hold it.
std::optional<PathIndex> child_index(DocumentState& state, ContainerIdx parent, const ContainerID& child);

}  // namespace kelm
