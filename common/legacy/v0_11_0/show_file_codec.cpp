// The one copy of this generation's show document codec (records.hpp says why).
#include "common/legacy/v0_11_0/records.hpp"

namespace wrenfold::legacy {

template struct CompiledRecordCodec<v0_11_0::ShowFile>;

}  // namespace wrenfold::legacy
