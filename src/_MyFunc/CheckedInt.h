#pragma once
// Arithmetic on counts, sizes and offsets that come from files. Every
// combination goes through one of these: the Try forms tell when the result
// does not fit its type, CheckedAdd raises EIntOverflow instead, and
// FitsInRemaining asks whether records fit in the bytes that are left
// before anything is allocated for them.

#include <concepts>
#include <cstddef>
#include <optional>
#include <type_traits>

#include "Errors.h"

namespace morvek {

template <std::integral T> constexpr std::optional<T> TryAdd(T a, T b)
{
    T sum;
    return __builtin_add_overflow(a, b, &sum) ? std::nullopt : std::optional<T>(sum);
}

template <std::integral T> constexpr std::optional<T> TryMultiply(T a, T b)
{
    T product;
    return __builtin_mul_overflow(a, b, &product) ? std::nullopt : std::optional<T>(product);
}

template <std::integral T> constexpr T CheckedAdd(T a, T b)
{
    const std::optional<T> sum = TryAdd(a, b);
    if (!sum)
        throw EIntOverflow();
    return *sum;
}

// Whether `count` records of `recordBytes` bytes each fit in `remaining`
// bytes; a negative count never fits.
template <std::integral T> constexpr bool FitsInRemaining(T count, std::size_t recordBytes, std::size_t remaining)
{
    return count >= 0 && static_cast<std::make_unsigned_t<T>>(count) <= remaining / recordBytes;
}

}  // namespace morvek
