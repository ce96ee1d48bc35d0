/*
 * Writes the header as three int32 fields. Each record is the name, a NUL, the size and an int32.
 * The entry data follow, concatenated in catalogue order.
 */
#include "XArcBuilder.h"

#include "ByteWriter.h"

namespace morvek::testing {

std::string XArcHeader(std::int32_t unknown, std::int32_t filesCount, std::int32_t baseOffset)
{
    return ByteWriter().I32(unknown).I32(filesCount).I32(baseOffset).Bytes();
}

std::string XArcRecord(const std::string& name, std::int32_t size, std::int32_t unknown)
{
    return ByteWriter().Raw(name).U8(0).I32(size).I32(unknown).Bytes();
}

std::string BuildXArc(const std::vector<XArcFixtureEntry>& entries)
{
    std::string catalogue;
    std::string data;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        catalogue += XArcRecord(entries[i].name, static_cast<std::int32_t>(entries[i].data.size()),
                                static_cast<std::int32_t>(i * 10));
        data += entries[i].data;
    }
    // The 12 is the three 4-byte header fields; one entry named "a" makes a 10-byte record, so
    // BaseOffset is 22.
    const auto baseOffset = static_cast<std::int32_t>(12 + catalogue.size());
    return XArcHeader(0, static_cast<std::int32_t>(entries.size()), baseOffset) + catalogue + data;
}

}  // namespace morvek::testing
