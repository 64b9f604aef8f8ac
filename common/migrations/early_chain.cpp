// Each early generation's show carried through every remaining step to the current schema.
#include "common/migrations/early_steps.hpp"
#include "common/migrations/v0_10_2_to_v0_10_3.hpp"

namespace wrenfold::migrations {

using namespace legacy;

// Each overload runs one step and calls `carry_forward` again, where the type of the result
// selects the next overload. This one yields a V0_10_2 show, so the chain goes on past the
// overloads below.
CurrentShow carry_forward(v0_10_0::ShowFile show) { return carry_forward(migrate_v0_10_1_to_v0_10_2(std::move(show))); }
CurrentShow carry_forward(v0_9_6::ShowFile show) { return carry_forward(migrate_v0_9_6_to_v0_10_0(std::move(show))); }
CurrentShow carry_forward(v0_9_5::ShowFile show) { return carry_forward(migrate_v0_9_5_to_v0_9_6(std::move(show))); }
CurrentShow carry_forward(v0_9_4::ShowFile show) { return carry_forward(migrate_v0_9_4_to_v0_9_5(std::move(show))); }
CurrentShow carry_forward(v0_9_3::ShowFile show) { return carry_forward(migrate_v0_9_3_to_v0_9_4(std::move(show))); }
CurrentShow carry_forward(v0_9_2::ShowFile show) { return carry_forward(migrate_v0_9_2_to_v0_9_3(std::move(show))); }
CurrentShow carry_forward(v0_8_5::ShowFile show) { return carry_forward(migrate_v0_8_5_to_v0_9_2(std::move(show))); }
CurrentShow carry_forward(v0_8_3::ShowFile show) { return carry_forward(migrate_v0_8_3_to_v0_8_5(std::move(show))); }
// `migrate_v0_7_1_to_v0_7_5` cannot be a link in this chain: it returns the type it takes, so the
// call on its result would pick this same overload and never end.
CurrentShow carry_forward(v0_7_1::ShowFile show) { return carry_forward(migrate_v0_7_5_to_v0_8_3(std::move(show))); }

}  // namespace wrenfold::migrations
