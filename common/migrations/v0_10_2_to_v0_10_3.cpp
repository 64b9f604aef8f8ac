#include "common/migrations/v0_10_2_to_v0_10_3.hpp"

#include "common/migrations/show_conversion.hpp"
#include "common/migrations/v0_10_3_to_v0_11_0.hpp"

namespace wrenfold::migrations {

using namespace legacy;

namespace {

v0_10_3::CueState list_extensions(v0_10_2::CueState cue) {
  v0_10_3::CueState out;
  move_shared_cue_members(cue, out);
  out.page_position = cue.page_position;
  out.page_position2 = cue.page_position2;
  for (auto& [key, extension] : cue.cue_extensions) out.cue_extensions.emplace(key, std::vector{std::move(extension)});
  return out;
}

}  // namespace

// Both generations hold the same widget kinds, so the layouts carry over as they are.
v0_10_3::ShowFile migrate_v0_10_2_to_v0_10_3(v0_10_2::ShowFile show) {
  return convert_show<v0_10_3::ShowFile>(std::move(show), &list_extensions, Unchanged{}, Unchanged{});
}

CurrentShow carry_forward(v0_10_2::ShowFile show) { return carry_forward(migrate_v0_10_2_to_v0_10_3(std::move(show))); }

}  // namespace wrenfold::migrations
