// The one copy of the codecs this generation's records.hpp declares compiled.
#include "common/legacy/v0_9_5/records.hpp"

namespace wrenfold::legacy {

template struct CompiledCodec<v0_9_5::PerformanceLayout>;
template struct CompiledCodec<v0_9_5::ShowFile>;

}  // namespace wrenfold::legacy
