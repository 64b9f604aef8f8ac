// Draws for property tests that cover their whole range at every test size.
//
// RapidCheck's gen::inRange scales its range with the size: at size s it draws from the first
// s % of [min, max) (only min at size 0), and a run's sizes reach the nominal 100 in one test
// alone. A length or a step count is meant to grow so, but a position into a container (made
// from such counts already) or the choice of an action would hardly ever reach the end of its
// range: the last element, an append, an action listed last; in ranges of more than 50 values
// the last value came only in that one test. These draw from the whole range at every size and
// still shrink towards min.
#pragma once

#include <rapidcheck.h>

namespace base::testing {

// A value in [min, max), uniform whatever the size.
template <class T>
rc::Gen<T> uniform_in_range(T min, T max) {
  return rc::gen::resize(rc::kNominalSize, rc::gen::inRange<T>(min, max));
}

}  // namespace base::testing
