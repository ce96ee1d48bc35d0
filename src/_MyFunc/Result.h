#pragma once
// What our own routines give back when the user's input can make them fail:
// the value, or the reason it could not be had, in words fit to show.

#include <optional>
#include <string>
#include <utility>

namespace morvek {

template <class T> class Result {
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

// What an action that gives nothing back tells: done, or the reason it was
// not.
template <> class Result<void> {
public:
    Result() = default;
    static Result Failure(std::string reason)
    {
        Result failed;
        failed.failed_ = true;
        failed.reason_ = std::move(reason);
        return failed;
    }

    bool Failed() const { return failed_; }
    // Empty on success.
    const std::string& Reason() const { return reason_; }

private:
    bool failed_ = false;
    std::string reason_;
};

// The failed Result<void>, where an action has many reasons to refuse.
inline Result<void> Problem(std::string reason)
{
    return Result<void>::Failure(std::move(reason));
}

}  // namespace morvek
