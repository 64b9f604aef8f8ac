// Stops the running operation when one of the engine's own invariants is broken.
//
//   if (from > to) kelm::panic("assertion failed: from <= to");
//
// Only for states our own code alone can produce; anything read from outside bytes is refused
// with a KelmError instead.
#pragma once

#include <string_view>

namespace kelm {

// Writes the text to standard error and aborts the process.
[[noreturn]] void panic(std::string_view message);

// An equality assertion that failed, with both values: "assertion `left == right` failed",
// then ": " and the message when there is one, then the two values on lines of their own.
[[noreturn]] void panic_eq(std::string_view message, std::string_view left, std::string_view right);

// The standard texts of broken invariants.
inline constexpr std::string_view kUnreachable = "internal error: entered unreachable code";
inline constexpr std::string_view kUnwrapErr = "called `Result::unwrap()` on an `Err` value";
inline constexpr std::string_view kUnwrapNone = "called `Option::unwrap()` on a `None` value";

}  // namespace kelm
