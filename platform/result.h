// A value or the error that kept it from being made, returned rather than raised.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

#include "platform/file_error.h"

namespace peruton {

// Holds either a T or an E (a FileError unless said otherwise). A caller tests it (Ok(), or as a
// bool) before it takes the value or the error; taking the one it does not hold is a fault of the
// caller, as std::get says.
template <class T, class E = FileError>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}
  // A value of another type that becomes a T, as a derived file's pointer becomes its base's.
  template <class U>
  requires(std::is_convertible_v<U&&, T> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
           !std::is_same_v<std::remove_cvref_t<U>, Result> && !std::is_convertible_v<U&&, E>)
      Result(U&& value)
      : state_(std::in_place_index<0>, T(std::forward<U>(value))) {}

  bool Ok() const { return state_.index() == 0; }
  explicit operator bool() const { return Ok(); }

  T& Value() & { return std::get<0>(state_); }
  const T& Value() const& { return std::get<0>(state_); }
  T&& Value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return Value(); }
  const T& operator*() const& { return Value(); }
  T&& operator*() && { return std::move(*this).Value(); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }

  const E& Error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

}  // namespace peruton
