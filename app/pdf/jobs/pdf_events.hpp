// How PDF work reaches the windows and the user without knowing the shell: an event sink that
// emits a named event with a JSON payload to one window, and a message dialogue.
#pragma once

#include <functional>
#include <string>

#include "base/result.hpp"

namespace wrenfold {

// (window label, event name, payload as compact JSON text); an error text when the emit failed.
using PdfEventSink =
    std::function<base::Result<void, std::string>(const std::string&, const std::string&, const std::string&)>;

// (title, text): shows a message dialogue and returns once the user dismissed it.
using PdfMessageDialog = std::function<void(const std::string&, const std::string&)>;

}  // namespace wrenfold
