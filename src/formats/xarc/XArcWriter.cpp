#include "XArcWriter.h"

#include <stdexcept>

#include "XArc.h"
#include "_MyFunc/ByteWriter.h"
#include "_MyFunc/CheckedInt.h"

namespace morvek {

namespace {

std::int32_t CatalogueEnd(const std::vector<XArcEntrySpec>& entries)
{
    std::int32_t end = kXArcHeaderBytes;
    for (const XArcEntrySpec& entry : entries) {
        if (entry.Name.find('\0') != std::string::npos)
            throw std::invalid_argument("entry name holds a zero byte");
        if (entry.Name.size() > static_cast<std::size_t>(INT32_MAX))
            throw EIntOverflow();
        end = CheckedAdd(end, CheckedAdd(static_cast<std::int32_t>(entry.Name.size()), 1 + kXArcRecordIntegerBytes));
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

    ByteWriter catalogue;
    catalogue.Reserve(static_cast<std::size_t>(baseOffset));
    catalogue.I32(0).I32(static_cast<std::int32_t>(entries.size())).I32(baseOffset);
    for (const XArcEntrySpec& entry : entries)
        catalogue.Raw(entry.Name).U8(0).I32(entry.Size).I32(0);
    out.Write(catalogue.Bytes().data(), catalogue.Size());
}

}  // namespace morvek
