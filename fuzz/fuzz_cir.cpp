// The mesh reader and both mesh texts at every detail level on arbitrary bytes.

#include <cstdint>

#include "formats/cir/Cir.h"
#include "formats/cir/CirText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    morvek::TCirFile cir;
    morvek::ReadCirFile(morvek::ByteView(data, size), cir);
    for (std::int32_t level : {0, 1, 2, 3})
        (void)morvek::CirSummaryText(cir, level);
    (void)morvek::CirMeshText(cir);
    return 0;
}
