#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tv {

// Outcome of an operation at the file edge: a value, or a one-line reason why not.
// Nothing at the file edge throws to its callers; they get one of these.
template <class T>
class Result {
 public:
  static Result success(T value) { return Result(std::move(value), {}); }
  static Result failure(std::string why) {
    return Result(std::nullopt, why.empty() ? std::string("failed") : std::move(why));
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

  // Empty when ok().
  const std::string& error() const { return error_; }

 private:
  Result(std::optional<T> value, std::string error) : value_(std::move(value)), error_(std::move(error)) {}

  std::optional<T> value_;
  std::string error_;
};

// A result that carries no value.
class Status {
 public:
  static Status success() { return Status({}); }
  static Status failure(std::string why) { return Status(why.empty() ? std::string("failed") : std::move(why)); }
  template <class T>
  static Status from(const Result<T>& r) {
    return r.ok() ? success() : failure(r.error());
  }

  bool ok() const { return error_.empty(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

 private:
  explicit Status(std::string error) : error_(std::move(error)) {}

  std::string error_;
};

}  // namespace tv
