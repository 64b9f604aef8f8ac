#include "kelm/container/richtext/debug_forms.hpp"

namespace kelm {

DebugForm debug_form(const RichtextStyleOp& op) {
  return DebugForm::record("StyleOp", {{"lamport", DebugForm::unsigned_number(op.lamport)},
                                       {"peer", DebugForm::unsigned_number(op.peer)},
                                       {"cnt", DebugForm::number(op.counter)},
                                       {"key", DebugForm::quoted(op.key)},
                                       {"value", DebugForm::atom(debug_string(op.value))},
                                       {"info", DebugForm::unsigned_number(op.info)}});
}

}  // namespace kelm
