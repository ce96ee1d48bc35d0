// The XMG reader, the bitmap builder and the brightness curve on arbitrary
// bytes; every picture is built, up to the bitmap limit.

#include <cstdint>

#include "FuzzBudget.h"
#include "formats/xmg/Xmg.h"
#include "formats/xmg/XmgBitmap.h"
#include "imaging/Brightness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > morvek::fuzz::kLargestInput)
        return 0;
    morvek::TXMGFile xmg;
    morvek::ReadXMG(morvek::ByteView(data, size), xmg);
    (void)morvek::XMGHeaderText(xmg);
    if (auto bitmap = morvek::XmgPreviewBitmap(xmg)) {
        const double factor = size > 0 ? (data[0] - 100) / 16.0 : 1.0;
        morvek::AdjustBrightness(*bitmap, factor);
    }
    return 0;
}
