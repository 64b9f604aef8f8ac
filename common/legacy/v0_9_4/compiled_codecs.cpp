// The one copy of the codecs this generation's records.hpp declares compiled.
#include "common/legacy/v0_9_4/records.hpp"

namespace wrenfold::legacy {

template struct CompiledCodec<v0_9_4::CueExtensionData>;
template struct CompiledCodec<v0_9_4::CueState>;
template struct CompiledCodec<v0_9_4::ShowFile>;

}  // namespace wrenfold::legacy
