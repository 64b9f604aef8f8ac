// The one copy of the codecs this generation's records.hpp declares compiled.
#include "common/legacy/v0_7_1/records.hpp"

namespace wrenfold::legacy {

template struct CompiledCodec<v0_7_1::CueExtensionData>;
template struct CompiledCodec<v0_7_1::PerformanceLayout>;
template struct CompiledCodec<v0_7_1::CueState>;
template struct CompiledCodec<v0_7_1::ShowFile>;

}  // namespace wrenfold::legacy
