#include "kelm/container/tree/debug_forms.hpp"

namespace kelm {

DebugForm debug_form(const TreeParentId& parent) {
  switch (parent.kind()) {
    case TreeParentId::Kind::Node: return DebugForm::tuple("Node", {DebugForm::atom(debug_string(parent.id()))});
    case TreeParentId::Kind::Root: return DebugForm::atom("Root");
    case TreeParentId::Kind::Deleted: return DebugForm::atom("Deleted");
    case TreeParentId::Kind::Unexist: return DebugForm::atom("Unexist");
  }
  return DebugForm::atom("Unexist");
}

DebugForm debug_form(const FractionalIndex& index) {
  return DebugForm::tuple("FractionalIndex", {DebugForm::atom(index.to_string())});
}

DebugForm debug_form(const NodePosition& position) {
  return DebugForm::record("NodePosition", {{"position", debug_form(position.position)},
                                            {"idlp", DebugForm::atom(debug_string(position.idlp))}});
}

}  // namespace kelm
