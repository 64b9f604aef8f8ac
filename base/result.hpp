// Result<T, E>: the one way fallible operations report back across the code base.
//
// A function returns either a value or an error; errors are values whose text is part of the
// behaviour, so nothing throws across a library boundary. Kept tiny on purpose: it must build
// with the older libc++ of the WebAssembly toolchain, which has no std::expected.
#pragma once

#include <cassert>
#include <cstddef>
#include <new>
#include <type_traits>
#include <optional>
#include <utility>
#include <variant>

namespace base {

// Wraps an error so that `return Err(e);` is never ambiguous, even when T and E are one type.
template <class E>
struct Err {
  explicit Err(E e) : error(std::move(e)) {}
  E error;
};
template <class E>
Err(E) -> Err<E>;

namespace detail {

// The storage of a Result whose value may throw from its destructor (a transaction commits when
// it is dropped and passes on what a subscriber threw): std::variant's destructor is noexcept and
// would end the program instead. It moves only when both alternatives do.
template <class T, class E>
class ThrowingDropStorage {
 public:
  template <class... A>
  explicit ThrowingDropStorage(std::in_place_index_t<0>, A&&... args) : ok_(true) {
    ::new (static_cast<void*>(&value_)) T(std::forward<A>(args)...);
  }
  template <class... A>
  explicit ThrowingDropStorage(std::in_place_index_t<1>, A&&... args) : ok_(false) {
    ::new (static_cast<void*>(&error_)) E(std::forward<A>(args)...);
  }
  ThrowingDropStorage(ThrowingDropStorage&& other)
    requires(std::is_move_constructible_v<T> && std::is_move_constructible_v<E>)
      : ok_(other.ok_) {
    if (ok_) ::new (static_cast<void*>(&value_)) T(std::move(other.value_));
    else ::new (static_cast<void*>(&error_)) E(std::move(other.error_));
  }
  ThrowingDropStorage& operator=(ThrowingDropStorage&&) = delete;
  ~ThrowingDropStorage() noexcept(false) {
    if (ok_) value_.~T();
    else error_.~E();
  }

  std::size_t index() const { return ok_ ? 0 : 1; }
  T& value() { return value_; }
  const T& value() const { return value_; }
  E& error() { return error_; }
  const E& error() const { return error_; }

 private:
  bool ok_;
  union {
    T value_;
    E error_;
  };
};

template <class T, class E>
using ResultStorage =
    std::conditional_t<std::is_nothrow_destructible_v<T>, std::variant<T, E>, ThrowingDropStorage<T, E>>;

template <std::size_t I, class T, class E>
decltype(auto) get(std::variant<T, E>& s) { return std::get<I>(s); }
template <std::size_t I, class T, class E>
decltype(auto) get(const std::variant<T, E>& s) { return std::get<I>(s); }
template <std::size_t I, class T, class E>
decltype(auto) get(ThrowingDropStorage<T, E>& s) {
  if constexpr (I == 0) return (s.value());
  else return (s.error());
}
template <std::size_t I, class T, class E>
decltype(auto) get(const ThrowingDropStorage<T, E>& s) {
  if constexpr (I == 0) return (s.value());
  else return (s.error());
}

}  // namespace detail

// A value whose destructor may throw keeps doing so from inside a Result. A value that cannot
// move is built in place (std::in_place), and its Result cannot move either.
template <class T, class E>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  template <class U = T, std::enable_if_t<std::is_constructible_v<T, U&&>, int> = 0>
  Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class F, std::enable_if_t<std::is_constructible_v<E, F&&>, int> = 0>
  Result(Err<F> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}
  template <class... A>
  explicit Result(std::in_place_t, A&&... args) : state_(std::in_place_index<0>, std::forward<A>(args)...) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return detail::get<0>(state_); }
  const T& value() const& { assert(ok()); return detail::get<0>(state_); }
  T&& value() && { assert(ok()); return std::move(detail::get<0>(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const& { assert(!ok()); return detail::get<1>(state_); }
  E&& error() && { assert(!ok()); return std::move(detail::get<1>(state_)); }

  // The error, re-wrapped for returning from a caller with another value type.
  Err<E> failure() const& { return Err<E>{error()}; }
  Err<E> failure() && { return Err<E>{std::move(*this).error()}; }

  template <class U>
  T value_or(U&& fallback) const& { return ok() ? value() : T(std::forward<U>(fallback)); }

 private:
  detail::ResultStorage<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  template <class F, std::enable_if_t<std::is_constructible_v<E, F&&>, int> = 0>
  Result(Err<F> failure) : error_(std::in_place, std::move(failure.error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const E& error() const& { assert(!ok()); return *error_; }
  E&& error() && { assert(!ok()); return std::move(*error_); }
  Err<E> failure() const& { return Err<E>{error()}; }
  Err<E> failure() && { return Err<E>{std::move(*error_)}; }

 private:
  std::optional<E> error_;
};

}  // namespace base

// Evaluates a Result-returning expression and returns its error from the enclosing function.
#define WF_TRY_VOID(expr)                              \
  do {                                                 \
    auto wf_try_result_ = (expr);                      \
    if (!wf_try_result_) return wf_try_result_.failure(); \
  } while (0)

// Declares `var` holding the value of a Result-returning expression, or returns its error.
#define WF_TRY_CONCAT_INNER(a, b) a##b
#define WF_TRY_CONCAT(a, b) WF_TRY_CONCAT_INNER(a, b)
#define WF_TRY(var, expr) WF_TRY_IMPL(var, expr, WF_TRY_CONCAT(wf_try_tmp_, __LINE__))
#define WF_TRY_IMPL(var, expr, tmp)      \
  auto tmp = (expr);                     \
  if (!tmp) return std::move(tmp).failure(); \
  var = std::move(tmp).value()
