/*
 * Finds a GPU by a name starting with "renderD" directly in the folder; a missing or unreadable
 * folder gives false.
 */
#include "app/shell/desktop/render_policy.hpp"

#include <system_error>

namespace wrenfold::shell {

bool has_gpu_render_node(const std::filesystem::path& dri) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dri, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace wrenfold::shell
