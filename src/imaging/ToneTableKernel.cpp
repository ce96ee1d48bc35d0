// A tone table applied to every byte of a bitmap, a vector at a time.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/ToneTableKernel.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "Brightness.h"
#include "ByteTable-inl.h"

HWY_BEFORE_NAMESPACE();
namespace morvek::HWY_NAMESPACE {

void ApplyToneTableHere(std::uint8_t* bytes, std::size_t count, const std::uint8_t* table)
{
    using D = hn::ScalableTag<std::uint8_t>;
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    const ByteTable<D> tones = LoadByteTable(d, table);
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        const auto v = hn::LoadU(d, bytes + i);
        hn::StoreU(LookUp(tones, SplitIndex(d, v)), d, bytes + i);
    }
    for (; i < count; ++i)
        bytes[i] = table[bytes[i]];
}

}  // namespace morvek::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace morvek {

HWY_EXPORT(ApplyToneTableHere);

void ApplyToneTable(std::span<std::uint8_t> bytes, const ToneTable& table)
{
    HWY_DYNAMIC_DISPATCH(ApplyToneTableHere)(bytes.data(), bytes.size(), table.data());
}

}  // namespace morvek
#endif
