#pragma once
// Expected failures travel as values: Result<T> holds either a T or an Error.

#include <string>
#include <utility>
#include <variant>

namespace korvessa {

enum class ErrorCategory { invalid_input, not_found, io, decode, full, internal };

struct Error {
  ErrorCategory category = ErrorCategory::invalid_input;
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_v(std::move(value)) {}
  Result(Error error) : m_v(std::move(error)) {}

  [[nodiscard]] bool ok() const { return m_v.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(m_v); }
  const T& value() const& { return std::get<0>(m_v); }
  T&& value() && { return std::get<0>(std::move(m_v)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(m_v); }

 private:
  std::variant<T, Error> m_v;
};

// Result<void> stands for "done, or an Error".
struct Ok {};
using Status = Result<Ok>;

inline Error make_error(ErrorCategory category, std::string message) {
  return Error{category, std::move(message)};
}

}  // namespace korvessa

// Passes an Error up from an expression of type Result<...>.
#define KORVESSA_TRY(expr)                                               \
  do {                                                                   \
    auto&& korvessa_try_result_ = (expr);                                \
    if (!korvessa_try_result_.ok()) return korvessa_try_result_.error(); \
  } while (false)

// The value of an expression of type Result<T>, or an early return of its Error:
//   const Project project = KORVESSA_TRY_VALUE(read_project(path));
// (A GNU statement expression, which GCC and Clang both take.)
#define KORVESSA_TRY_VALUE(expr)                                         \
  ({                                                                     \
    auto&& korvessa_try_result_ = (expr);                                \
    if (!korvessa_try_result_.ok()) return korvessa_try_result_.error(); \
    std::move(korvessa_try_result_).value();                             \
  })
