/*
 * Builds the header and records of an .xarc catalogue from entry specs, after checking that every
 * position fits the format's signed 32-bit fields. CatalogueEnd sums record sizes from the 12-byte
 * header to find BaseOffset. DataStartsFit then sums data sizes from there. Bytes are produced
 * only when both sums succeed, and WriteXArcCatalogue turns a failed check into EIntOverflow.
 */
#include "XArcWriter.h"

#include <stdexcept>

#include "XArc.h"
#include "_MyFunc/ByteWriter.h"
#include "_MyFunc/CheckedInt.h"

namespace morvek {

namespace {

std::optional<std::int32_t> CatalogueEnd(const std::vector<XArcEntrySpec>& entries)
{
    // Each record adds its name length, a zero byte and 8 bytes. For example, one entry named "ab"
    // adds 2+1+8 = 11, giving BaseOffset 23.
    std::optional<std::int32_t> end = kXArcHeaderBytes;
    for (const XArcEntrySpec& entry : entries) {
        if (entry.Name.find('\0') != std::string::npos)
            throw std::invalid_argument("entry name holds a zero byte");
        // Checked before the int32 cast below, so an oversized length cannot wrap to a small one.
        if (entry.Name.size() > static_cast<std::size_t>(INT32_MAX))
            return std::nullopt;
        const auto record = TryAdd(static_cast<std::int32_t>(entry.Name.size()), 1 + kXArcRecordIntegerBytes);
        // Once a sum overflows, end stays empty and no catalogue is made.
        end = record ? TryAdd(*end, *record) : std::nullopt;
        if (!end)
            return std::nullopt;
    }
    return end;
}

// Every entry's start must be a 32-bit position; the last one may end
// beyond it.
bool DataStartsFit(std::int32_t baseOffset, const std::vector<XArcEntrySpec>& entries)
{
    std::optional<std::int32_t> start = baseOffset;
    // The loop stops before the last entry because only starts must fit. So sizes 10 and INT32_MAX
    // pass, while a negative size before the last entry fails.
    for (std::size_t i = 0; start && i + 1 < entries.size(); ++i)
        start = entries[i].Size < 0 ? std::nullopt : TryAdd(*start, entries[i].Size);
    return start.has_value();
}

}  // namespace

std::optional<std::string> XArcCatalogueBytes(const std::vector<XArcEntrySpec>& entries, std::int32_t archiveUnknown)
{
    // The count is written as a signed 32-bit field.
    if (entries.size() > static_cast<std::size_t>(INT32_MAX))
        return std::nullopt;
    const std::optional<std::int32_t> baseOffset = CatalogueEnd(entries);
    if (!baseOffset || !DataStartsFit(*baseOffset, entries))
        return std::nullopt;

    ByteWriter catalogue;
    // BaseOffset equals the catalogue's exact length, so this one reservation holds every byte.
    catalogue.Reserve(static_cast<std::size_t>(*baseOffset));
    catalogue.I32(archiveUnknown).I32(static_cast<std::int32_t>(entries.size())).I32(*baseOffset);
    for (const XArcEntrySpec& entry : entries)
        catalogue.Raw(entry.Name).U8(0).I32(entry.Size).I32(entry.Unknown);
    return catalogue.Bytes();
}

void WriteXArcCatalogue(TStream& out, const std::vector<XArcEntrySpec>& entries)
{
    const std::optional<std::string> catalogue = XArcCatalogueBytes(entries);
    if (!catalogue)
        throw EIntOverflow();
    out.Write(catalogue->data(), catalogue->size());
}

}  // namespace morvek
