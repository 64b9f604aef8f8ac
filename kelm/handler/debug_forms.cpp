#include "kelm/handler/debug_forms.hpp"

namespace kelm {
namespace {

// What a handler of each kind prints itself as, before its container (or "Detached").
struct KindNames {
  const char* variant;
  const char* handler;
};

KindNames names_of(ContainerKind kind) {
  switch (kind) {
    case ContainerKind::Text: return {"Text", "TextHandler"};
    case ContainerKind::Map: return {"Map", "MapHandler"};
    case ContainerKind::List: return {"List", "ListHandler"};
    case ContainerKind::MovableList: return {"MovableList", "MovableListHandler"};
    case ContainerKind::Tree: return {"Tree", "TreeHandler"};
    case ContainerKind::Counter: return {"Counter", "CounterHandler"};
    case ContainerKind::Unknown: break;
  }
  return {"Unknown", "UnknownHandler"};
}

// The kind's own handler form: the container id in its text form.
std::string handler_form(const Handler& handler) {
  const std::string name = names_of(handler.kind()).handler;
  const bool attached = handler.is_attached();
  switch (handler.kind()) {
    case ContainerKind::Text: return attached ? name + "(" + to_string(handler.attached()->id) + ")" : name + "(Unattached)";
    // A detached movable list names the id it stands under until it is attached.
    case ContainerKind::MovableList: return name + " " + to_string(handler_container_id(handler));
    case ContainerKind::Unknown: return name;
    default: return name + " " + (attached ? to_string(handler.attached()->id) : std::string("Detached"));
  }
}

}  // namespace

DebugForm debug_form(const Handler& handler) {
  return DebugForm::tuple(names_of(handler.kind()).variant, {DebugForm::atom(handler_form(handler))});
}

DebugForm debug_form(const ValueOrHandler& item) {
  if (item.is_value()) return DebugForm::tuple("Value", {DebugForm::atom(debug_string(item.value()))});
  return DebugForm::tuple("Handler", {debug_form(item.handler())});
}

}  // namespace kelm
