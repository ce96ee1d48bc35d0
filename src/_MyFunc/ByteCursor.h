#pragma once
// The one way the readers look at untrusted bytes: a view with a read
// position that can never move outside it. A read near the end delivers the
// bytes that are left, never more.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace morvek {

using ByteView = std::span<const std::uint8_t>;

inline std::string_view AsText(ByteView bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline std::string ToByteString(ByteView bytes)
{
    return std::string(AsText(bytes));
}

inline void AppendBytes(std::string& to, ByteView bytes)
{
    to.append(AsText(bytes));
}

inline ByteView AsBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class ByteCursor {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    ByteCursor() = default;
    explicit ByteCursor(ByteView bytes) : bytes_(bytes) {}

    std::size_t Position() const { return position_; }
    std::size_t Remaining() const { return bytes_.size() - position_; }
    ByteView Rest() const { return bytes_.subspan(position_); }

    // Up to `count` bytes, consumed.
    ByteView Take(std::size_t count)
    {
        const ByteView taken = bytes_.subspan(position_, std::min(count, Remaining()));
        position_ += taken.size();
        return taken;
    }

    void Skip(std::size_t count) { position_ += std::min(count, Remaining()); }

    // Copies up to `count` bytes into `out`; returns how many were there.
    std::size_t ReadSome(void* out, std::size_t count)
    {
        const ByteView taken = Take(count);
        if (!taken.empty())
            std::memcpy(out, taken.data(), taken.size());
        return taken.size();
    }

    // A little-endian integer made of the bytes that are left, up to its
    // width: bytes past the end count as zero (high bytes first to go).
    template <class T> T ReadLE()
    {
        static_assert(std::is_integral_v<T>);
        using U = std::make_unsigned_t<T>;
        if constexpr (std::endian::native == std::endian::little) {
            if (Remaining() >= sizeof(T)) {
                U whole;
                std::memcpy(&whole, bytes_.data() + position_, sizeof(T));
                position_ += sizeof(T);
                return static_cast<T>(whole);
            }
        }
        const ByteView taken = Take(sizeof(T));
        U value = 0;
        for (std::size_t i = 0; i < taken.size(); ++i)
            value |= static_cast<U>(static_cast<U>(taken[i]) << (8 * i));
        return static_cast<T>(value);
    }

    // Distance from the position to the next byte equal to `value`, or npos.
    std::size_t Find(std::uint8_t value) const
    {
        const ByteView rest = Rest();
        const void* hit = rest.empty() ? nullptr : std::memchr(rest.data(), value, rest.size());
        return hit ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - rest.data()) : npos;
    }

private:
    ByteView bytes_;
    std::size_t position_ = 0;
};

}  // namespace morvek
