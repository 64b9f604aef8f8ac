#include "kelm/handler/debug_forms.hpp"

namespace kelm {
namespace {

std::string attached_form(const Handler& handler) { return debug_string(handler.attached()->id); }

}  // namespace

DebugForm debug_form(const Handler& handler) {
  const bool attached = handler.is_attached();
  switch (handler.kind()) {
    case ContainerKind::Text:
      return DebugForm::atom(attached ? "TextHandler(" + attached_form(handler) + ")" : "TextHandler(Unattached)");
    case ContainerKind::MovableList:
      return DebugForm::atom("MovableListHandler " + (attached ? attached_form(handler) : std::string("Detached")));
    case ContainerKind::Unknown: return DebugForm::atom("UnknownHandler");
    case ContainerKind::Map:
    case ContainerKind::List:
    case ContainerKind::Tree:
    case ContainerKind::Counter: break;
  }
  std::string name = handler.kind() == ContainerKind::Map    ? "MapHandler"
                     : handler.kind() == ContainerKind::List ? "ListHandler"
                     : handler.kind() == ContainerKind::Tree ? "TreeHandler"
                                                             : "CounterHandler";
  return DebugForm::atom(name + " " + (attached ? attached_form(handler) : std::string("Detached")));
}

DebugForm debug_form(const ValueOrHandler& item) {
  if (item.is_value()) return DebugForm::tuple("Value", {DebugForm::atom(debug_string(item.value()))});
  return DebugForm::tuple("Handler", {debug_form(item.handler())});
}

}  // namespace kelm
