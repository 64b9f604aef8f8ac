// The one copy of the codecs this generation's records.hpp declares compiled.
#include "common/legacy/v0_12_2/records.hpp"

namespace wrenfold::legacy {

template struct CompiledCodec<v0_12_2::ShowFile>;

}  // namespace wrenfold::legacy
