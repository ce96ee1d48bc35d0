// The XMG reader, the bitmap builder and the brightness curve on arbitrary
// bytes; every picture is built, up to the bitmap limit (the small target:
// up to its own few thousand pixels).

#include <cstdint>

#include "FuzzBudget.h"
#include "formats/DecodeEntry.h"
#include "imaging/Brightness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > morvek::fuzz::kLargestInput)
        return 0;
    morvek::TXMGFile xmg;
    morvek::TTMFile tm;
    morvek::TCirFile cir;
    const morvek::ParsedRecords records{xmg, tm, cir};
    morvek::DecodeRequest describeOnly;
    describeOnly.drawPicture = false;
    (void)morvek::DecodeEntry(morvek::EntryKind::Xmg, morvek::ByteView(data, size), describeOnly, records);
    if (!morvek::fuzz::BuildsPicture(xmg.Width, xmg.Height))
        return 0;
    if (auto bitmap = morvek::DrawEntryPicture(morvek::EntryKind::Xmg, records, {}).bitmap) {
        const double factor = size > 0 ? (data[0] - 100) / 16.0 : 1.0;
        morvek::AdjustBrightness(*bitmap, factor);
    }
    return 0;
}
