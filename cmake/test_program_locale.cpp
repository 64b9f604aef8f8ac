// Linked into every native test program. The programs take the locale of their environment,
// as the desktop program does when GTK starts, so that a run under LC_ALL=de_DE.UTF-8
// (scripts/test runs the unit tests once so) reads and writes every number under a decimal
// comma. The C library's messages (strerror's texts, which the tests compare) stay untranslated.
#include <clocale>

namespace {

[[maybe_unused]] const bool kEnvironmentLocale = [] {
  const bool taken = std::setlocale(LC_ALL, "") != nullptr;
  std::setlocale(LC_MESSAGES, "C");
  return taken;
}();

}  // namespace
