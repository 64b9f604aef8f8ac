// Tests run the number readers and writers under a locale whose decimal separator is a comma,
// as the desktop shell's GTK start-up sets it from the environment of a German user. The
// project's setup builds de_DE.UTF-8 where it is missing; under WebAssembly the C library
// knows no such locale and the test is skipped.
#pragma once

#include <clocale>
#include <string>

#include <gtest/gtest.h>

namespace base::testing {

class CommaDecimalLocale {
 public:
  CommaDecimalLocale() {
    const char* current = std::setlocale(LC_ALL, nullptr);
    saved_ = current ? current : "C";
    active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  ~CommaDecimalLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

  // True when the locale is in force and reads numbers with a decimal comma.
  bool active() const { return active_ && std::localeconv()->decimal_point[0] == ','; }

 private:
  std::string saved_;
  bool active_ = false;
};

}  // namespace base::testing

// Enters the comma-decimal locale for the rest of the test; fails where the setup should have
// built it, skips under WebAssembly.
#ifdef __EMSCRIPTEN__
#define WF_ENTER_COMMA_DECIMAL_LOCALE(name)    \
  ::base::testing::CommaDecimalLocale name;     \
  if (!name.active()) GTEST_SKIP() << "no de_DE.UTF-8 locale in this C library"
#else
#define WF_ENTER_COMMA_DECIMAL_LOCALE(name) \
  ::base::testing::CommaDecimalLocale name;  \
  ASSERT_TRUE(name.active()) << "the de_DE.UTF-8 locale is missing: run scripts/setup"
#endif
