// The JSON layer writes numbers with the shared shortest-digit texts (base/numbers).
#pragma once

#include "base/numbers/number_text.hpp"

namespace wrenfold::json {

using base::shortest_f32_text;
using base::shortest_f64_text;

}  // namespace wrenfold::json
