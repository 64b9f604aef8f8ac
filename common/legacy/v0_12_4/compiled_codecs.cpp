// The one copy of the codecs this generation's records.hpp declares compiled.
#include "common/legacy/v0_12_4/records.hpp"

namespace wrenfold::legacy {

WF_LEGACY_V0_12_4_COMPILED_CODECS(WF_LEGACY_DEFINE_COMPILED_CODEC)

}  // namespace wrenfold::legacy
