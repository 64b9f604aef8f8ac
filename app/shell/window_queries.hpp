// The granted window operations that read a window's state, its monitors and the pointer
// (the "plugin:window|…" keys beyond the ones that move, resize and close windows).
#pragma once

#include "app/shell/shell.hpp"

namespace wrenfold::shell {

// Answers the call when it is one of these operations; false when the key is another.
bool answer_window_query(Shell& shell, const Invocation& invocation, const CommandResponder& responder);

// A position or a size as the window operations answer it: {"x", "y"}, {"width", "height"}.
boost::json::value position_json(const Position& position);
boost::json::value size_json(const Size& size);

}  // namespace wrenfold::shell
