// The XMG reader, the bitmap builder and the brightness curve on arbitrary
// bytes.

#include <cstdint>

#include "formats/DecodeEntry.h"
#include "imaging/Brightness.h"

namespace {
// Large headers are legal, but painting a quarter-gigapixel picture per
// input would starve the search; the builder's own limits are tested apart.
constexpr std::int64_t kMostPixels = 1 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    morvek::TXMGFile xmg;
    morvek::TTMFile tm;
    morvek::TCirFile cir;
    const morvek::ParsedRecords records{xmg, tm, cir};
    morvek::DecodeRequest describeOnly;
    describeOnly.drawPicture = false;
    (void)morvek::DecodeEntry(morvek::EntryKind::Xmg, morvek::ByteView(data, size), describeOnly, records);
    if (std::int64_t{xmg.Width} * xmg.Height > kMostPixels)
        return 0;
    if (auto bitmap = morvek::DrawEntryPicture(morvek::EntryKind::Xmg, records, {}).bitmap) {
        const double factor = size > 0 ? (data[0] - 100) / 16.0 : 1.0;
        morvek::AdjustBrightness(*bitmap, factor);
    }
    return 0;
}
