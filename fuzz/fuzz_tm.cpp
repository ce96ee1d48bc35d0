// The TM reader, every numbered image drawn with and without mipmaps, and
// both texts, on arbitrary bytes; every picture is built, up to the bitmap
// limit.

#include <cstdint>

#include "FuzzBudget.h"
#include "formats/DecodeEntry.h"

namespace {
// Each image may be a full-size bitmap; drawing thousands of them per input
// would only repeat the same work.
constexpr std::int32_t kMostImages = 8;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > morvek::fuzz::kLargestInput)
        return 0;
    morvek::TXMGFile xmg;
    morvek::TTMFile tm;
    morvek::TCirFile cir;
    const morvek::ParsedRecords records{xmg, tm, cir};
    morvek::DecodeRequest request;
    request.drawPicture = false;
    (void)morvek::DecodeEntry(morvek::EntryKind::Tm, morvek::ByteView(data, size), request, records);
    request.chunkList = true;
    (void)morvek::DecodeEntry(morvek::EntryKind::Tm, morvek::ByteView(data, size), request, records);
    for (bool mipmaps : {false, true}) {
        for (std::int32_t number = 1; number <= tm.ImageCount && number <= kMostImages; ++number)
            (void)morvek::DrawEntryPicture(morvek::EntryKind::Tm, records, {number, mipmaps});
        (void)morvek::DrawEntryPicture(morvek::EntryKind::Tm, records, {tm.ImageCount + 1, mipmaps});
    }
    return 0;
}
