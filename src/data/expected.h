// A result or the reason there is none: a small stand-in for C++23's
// std::expected, which the browser build's standard library lacks. It has
// std::expected's names (has_value, value, error, operator bool, and
// Unexpected for std::unexpected), so that it can be swapped for it later.
#pragma once

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace spin {

// The error an Expected is made from: `return Unexpected(failure);`.
template <typename E>
class Unexpected {
 public:
  explicit Unexpected(E error) : error_(std::move(error)) {}
  const E& error() const& { return error_; }
  E&& error() && { return std::move(error_); }

 private:
  E error_;
};

// value() asked of an Expected that holds an error: a fault of the program.
class BadExpectedAccess : public std::logic_error {
 public:
  BadExpectedAccess() : std::logic_error("the value of a failed operation was asked for") {}
};

template <typename T, typename E>
class Expected {
 public:
  Expected(const T& value) : held_(std::in_place_index<0>, value) {}
  Expected(T&& value) : held_(std::in_place_index<0>, std::move(value)) {}
  template <typename G>
  Expected(const Unexpected<G>& failure) : held_(std::in_place_index<1>, failure.error()) {}
  template <typename G>
  Expected(Unexpected<G>&& failure) : held_(std::in_place_index<1>, std::move(failure).error()) {}

  bool has_value() const { return held_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return Checked(*this); }
  const T& value() const& { return Checked(*this); }
  T&& value() && { return std::move(Checked(*this)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The error; only for one that holds no value.
  const E& error() const& { return std::get<1>(held_); }
  E& error() & { return std::get<1>(held_); }

 private:
  template <typename Self>
  static auto& Checked(Self& self) {
    if (!self.has_value()) throw BadExpectedAccess();
    return std::get<0>(self.held_);
  }

  std::variant<T, E> held_;
};

// An operation that gives nothing but may fail.
template <typename E>
class Expected<void, E> {
 public:
  Expected() = default;
  template <typename G>
  Expected(const Unexpected<G>& failure) : error_(failure.error()) {}
  template <typename G>
  Expected(Unexpected<G>&& failure) : error_(std::move(failure).error()) {}

  bool has_value() const { return !error_.has_value(); }
  explicit operator bool() const { return has_value(); }
  void value() const {
    if (!has_value()) throw BadExpectedAccess();
  }

  const E& error() const& { return *error_; }
  E& error() & { return *error_; }

 private:
  std::optional<E> error_;
};

}  // namespace spin
