#include "kelm/core/kelm_mutex.hpp"

#include "kelm/core/panic.hpp"

namespace kelm {

void KelmMutex::panic_poisoned() { panic("poisoned KelmMutex"); }

}  // namespace kelm
