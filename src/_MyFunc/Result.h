#pragma once
// What our own routines give back when the user's input can make them fail:
// the value, or the reason it could not be had, in words fit to show.

#include <optional>
#include <string>
#include <utility>

namespace morvek {

template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    static Result Failure(std::string reason)
    {
        Result failed;
        failed.reason_ = std::move(reason);
        return failed;
    }

    explicit operator bool() const { return value_.has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    // Empty on success.
    const std::string& Reason() const { return reason_; }

private:
    Result() = default;
    std::optional<T> value_;
    std::string reason_;
};

}  // namespace morvek
