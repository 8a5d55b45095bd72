// Errors are values: a Result holds either a value or an error record.
#pragma once

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace zorv {

// A subsystem's error codes are one enumeration whose texts stand in one table beside it; the
// subsystem declares `std::string_view code_text(TheEnum)`, found by argument-dependent lookup.
// A misspelt code then fails to compile instead of reaching a peer.
template <class C>
concept ErrorCodeEnum = std::is_enum_v<C> && requires(C code) {
  { code_text(code) } -> std::convertible_to<std::string_view>;
};

// The code an Error carries: made only from such an enumeration, it keeps the code's text (an
// upper-case snake-case word such as "KEY_UNAVAILABLE"), so codes of different subsystems pass up
// unchanged and compare by their text.
class ErrorCode {
 public:
  constexpr ErrorCode() = default;
  template <ErrorCodeEnum C>
  constexpr ErrorCode(C code) : text_(code_text(code)) {}

  constexpr std::string_view text() const { return text_; }

  friend constexpr bool operator==(const ErrorCode&, const ErrorCode&) = default;
  friend std::ostream& operator<<(std::ostream& out, const ErrorCode& code) { return out << code.text_; }

 private:
  std::string_view text_;  // points into the subsystem's table, which lives as long as the program
};

// Looks a code's text up in a subsystem's table of {code, text} rows.
template <class C, std::size_t N>
constexpr std::string_view text_in_table(const std::pair<C, std::string_view> (&table)[N], C code) {
  for (const auto& [row_code, text] : table) {
    if (row_code == code) return text;
  }
  return {};
}

// The common error record: a code and a human text. Subsystems whose errors carry more (the
// import's numeric code, the mapper's field name) use their own error type as Result's second
// parameter.
struct Error {
  ErrorCode code;
  std::string detail;

  friend bool operator==(const Error&, const Error&) = default;
};

template <class T, class E = Error>
class [[nodiscard]] Result {
 public:
  Result(const T& value) : state_(std::in_place_index<0>, value) {}
  Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(const E& error) : state_(std::in_place_index<1>, error) {}
  Result(E&& error) : state_(std::in_place_index<1>, std::move(error)) {}
  // Lets `return {"CODE", "detail"}`-style and converting returns work where T is not constructible.
  template <class U>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Result> &&
           !std::is_constructible_v<E, U&&>) Result(U&& value)
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(const E& error) : error_(error), failed_(true) {}
  Result(E&& error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const E& error() const& { return error_; }
  E&& error() && { return std::move(error_); }

 private:
  E error_{};
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace zorv
