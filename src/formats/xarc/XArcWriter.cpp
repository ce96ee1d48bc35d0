#include "XArcWriter.h"

#include <stdexcept>

#include "_MyFunc/CheckedInt.h"

namespace morvek {

namespace {

constexpr std::int32_t kHeaderSize = 12;
constexpr std::int32_t kRecordIntegers = 8;

void AppendLE32(std::string& out, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

std::int32_t CatalogueEnd(const std::vector<XArcEntrySpec>& entries)
{
    std::int32_t end = kHeaderSize;
    for (const XArcEntrySpec& entry : entries) {
        if (entry.Name.find('\0') != std::string::npos)
            throw std::invalid_argument("entry name holds a zero byte");
        if (entry.Name.size() > static_cast<std::size_t>(INT32_MAX))
            throw EIntOverflow();
        end = CheckedAdd(end, CheckedAdd(static_cast<std::int32_t>(entry.Name.size()), 1 + kRecordIntegers));
    }
    return end;
}

void CheckDataStarts(std::int32_t baseOffset, const std::vector<XArcEntrySpec>& entries)
{
    std::int32_t start = baseOffset;
    for (std::size_t i = 0; i + 1 < entries.size(); ++i)
        start = CheckedAdd(start, entries[i].Size);
}

}  // namespace

void WriteXArcCatalogue(TStream& out, const std::vector<XArcEntrySpec>& entries)
{
    if (entries.size() > static_cast<std::size_t>(INT32_MAX))
        throw EIntOverflow();
    const std::int32_t baseOffset = CatalogueEnd(entries);
    CheckDataStarts(baseOffset, entries);

    std::string catalogue;
    catalogue.reserve(static_cast<std::size_t>(baseOffset));
    AppendLE32(catalogue, 0);
    AppendLE32(catalogue, static_cast<std::int32_t>(entries.size()));
    AppendLE32(catalogue, baseOffset);
    for (const XArcEntrySpec& entry : entries) {
        catalogue += entry.Name;
        catalogue.push_back('\0');
        AppendLE32(catalogue, entry.Size);
        AppendLE32(catalogue, 0);
    }
    out.Write(catalogue.data(), catalogue.size());
}

}  // namespace morvek
