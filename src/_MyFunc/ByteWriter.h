/*
 * Builds byte strings by appending fixed-width little-endian integers and raw bytes, in call
 * order, to one growing string that Bytes hands out by reference.
 */
#pragma once
// Little-endian byte building: the headers and catalogues the program
// writes, and the fixtures that tests and tools write.

#include <cstdint>
#include <string>
#include <string_view>

namespace morvek {

class ByteWriter {
public:
    ByteWriter& U8(std::uint8_t value)
    {
        bytes_.push_back(static_cast<char>(value));
        return *this;
    }
    ByteWriter& U16(std::uint16_t value) { return LittleEndian(value, 2); }
    ByteWriter& U32(std::uint32_t value) { return LittleEndian(value, 4); }
    // The conversion to unsigned keeps the two's-complement bits, so -1 is written as FF FF FF FF.
    ByteWriter& I32(std::int32_t value) { return LittleEndian(static_cast<std::uint32_t>(value), 4); }
    ByteWriter& Raw(std::string_view bytes)
    {
        bytes_ += bytes;
        return *this;
    }
    void Reserve(std::size_t size) { bytes_.reserve(size); }

    // The reference is to the writer's own string, so later appends change what it shows.
    const std::string& Bytes() const { return bytes_; }
    std::size_t Size() const { return bytes_.size(); }

private:
    ByteWriter& LittleEndian(std::uint32_t value, int width)
    {
        // Lowest byte first: 0x12345678 at width 4 gives 78 56 34 12.
        for (int i = 0; i < width; ++i)
            bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        return *this;
    }

    std::string bytes_;
};

}  // namespace morvek
