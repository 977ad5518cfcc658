// Result<T> and Status: an operation's value or exactly one ErrorCode. Failures are values;
// nothing in quillfern throws across a module boundary. Both convert implicitly from an
// ErrorCode so that `return ErrorCode::host_denied;` reads like the refusal it is.
#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "protocol/error_code.h"

namespace qf {

class [[nodiscard]] Status {
 public:
  Status() = default;  // success
  Status(ErrorCode code) : code_(code) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return !code_.has_value(); }
  ErrorCode error() const { return *code_; }

 private:
  std::optional<ErrorCode> code_;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  Result(ErrorCode code) : state_(std::in_place_index<1>, code) {}       // NOLINT

  // The accessors go through get_if: the throwing std::get is unavailable before macOS
  // 10.13, and asking a failure for its value (or a value for its error) is a bug anyway.
  bool ok() const { return state_.index() == 0; }
  ErrorCode error() const { return *std::get_if<1>(&state_); }
  Status status() const { return ok() ? Status() : Status(error()); }

  T& value() & { return *std::get_if<0>(&state_); }
  const T& value() const& { return *std::get_if<0>(&state_); }
  T&& value() && { return std::move(*std::get_if<0>(&state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, ErrorCode> state_;
};

}  // namespace qf

// Return the failure of a Status or Result expression from the enclosing function.
#define QF_TRY(expr)                                      \
  do {                                                    \
    if (auto qf_try_result_ = (expr); !qf_try_result_.ok()) \
      return qf_try_result_.error();                      \
  } while (false)
