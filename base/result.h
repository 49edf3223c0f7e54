// The one shape of "a value, or the reason there is none" below the window:
// device link, files and the command line all give their outcomes in it.
// (Framed exchanges keep their own three-way CommandReply: null, false or data.)
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace ondaris {

/// A value, or an English reason (for logs and the command line) when there is
/// none. `Kind` sorts failures for callers that word them in the user's language.
template <class T, class Kind = std::monostate>
struct Result {
    std::optional<T> value;
    std::string error;  ///< English reason when value is empty
    Kind kind{};        ///< what kind of failure, when value is empty

    explicit operator bool() const { return value.has_value(); }
    const T& operator*() const { return *value; }
    T& operator*() { return *value; }
    const T* operator->() const { return &*value; }
    T* operator->() { return &*value; }

    static Result success(T result) { return Result{std::move(result), {}, Kind{}}; }
    static Result failure(std::string reason, Kind why = Kind{}) { return Result{std::nullopt, std::move(reason), why}; }
};

/// A step that gives no value: done, or the reason it was not.
struct Done {};
using Outcome = Result<Done>;

}  // namespace ondaris
