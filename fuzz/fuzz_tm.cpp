// The TM reader, every numbered image drawn with and without mipmaps, and
// both texts, on arbitrary bytes; every picture is built, up to the bitmap
// limit.

#include <cstdint>

#include "FuzzBudget.h"
#include "formats/DecodeEntry.h"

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
    for (bool mipmaps : {false, true})
        morvek::ForEachEntryPicture(morvek::EntryKind::Tm, records, mipmaps, [](std::int32_t, morvek::EntryPicture) {});
    (void)morvek::DrawEntryPicture(morvek::EntryKind::Tm, records, {tm.ImageCount + 1, true});
    return 0;
}
