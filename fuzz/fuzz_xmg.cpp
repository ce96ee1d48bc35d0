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
    morvek::DecodeRequest describeOnly;
    describeOnly.drawPicture = false;
    const morvek::ParsedEntry parsed =
        morvek::DecodeEntry(morvek::EntryKind::Xmg, morvek::ByteView(data, size), describeOnly).parsed;
    const morvek::TXMGFile& xmg = std::get<morvek::TXMGFile>(parsed);
    if (!morvek::fuzz::BuildsPicture(xmg.Width, xmg.Height))
        return 0;
    if (auto bitmap = morvek::FormatOf(morvek::EntryKind::Xmg).draw(parsed, {}).bitmap) {
        const double factor = size > 0 ? (data[0] - 100) / 16.0 : 1.0;
        morvek::AdjustBrightness(*bitmap, factor);
    }
    return 0;
}
