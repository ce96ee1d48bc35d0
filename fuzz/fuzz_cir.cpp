// The mesh reader and its texts at every detail level on arbitrary bytes,
// read the way the window and `morvek text` read them: a few lines at a time
// (the small target: on inputs up to 4 KiB).

#include <cstdint>
#include <optional>

#include "FuzzBudget.h"
#include "formats/cir/Cir.h"
#include "formats/cir/CirText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > morvek::fuzz::kLargestInput)
        return 0;
    morvek::TCirFile cir;
    morvek::Notices notices;
    morvek::ReadCirFile(morvek::ByteView(data, size), cir, notices);
    for (std::optional<std::int32_t> level :
         {std::optional<std::int32_t>(), std::optional<std::int32_t>(0), std::optional<std::int32_t>(1),
          std::optional<std::int32_t>(2), std::optional<std::int32_t>(3)}) {
        morvek::CirTextSource source(cir, level);
        while (!source.AtEnd())
            (void)source.Next(500);
    }
    (void)morvek::CirMeshText(cir);
    return 0;
}
