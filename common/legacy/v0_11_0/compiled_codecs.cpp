// The one copy of the codecs this generation's records.hpp declares compiled.
#include "common/legacy/v0_11_0/records.hpp"

namespace wrenfold::legacy {

template struct CompiledCodec<v0_11_0::PerformanceLayout>;
template struct CompiledCodec<v0_11_0::ShowFile>;

}  // namespace wrenfold::legacy
