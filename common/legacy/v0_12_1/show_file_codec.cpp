// The one copy of this generation's show document codec (records.hpp says why).
#include "common/legacy/v0_12_1/records.hpp"

namespace wrenfold::legacy {

template struct CompiledRecordCodec<v0_12_1::ShowFile>;

}  // namespace wrenfold::legacy
