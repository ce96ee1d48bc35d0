// Lookups in a 256-entry byte table for every byte of a vector, for the
// kernels that include it once per target. The table goes in sixteen
// 16-byte parts; each part is looked up by the low nibble, and the high
// nibble picks among the sixteen results in a tree of four selections.
// The one-lane scalar target has no 16-byte parts and reads the table.

// Included once per target: the guard flips with HWY_TARGET_TOGGLE.
#if defined(MORVEK_IMAGING_BYTE_TABLE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef MORVEK_IMAGING_BYTE_TABLE_INL_H_
#undef MORVEK_IMAGING_BYTE_TABLE_INL_H_
#else
#define MORVEK_IMAGING_BYTE_TABLE_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace morvek::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR

template <class D> struct ByteTable {
    const std::uint8_t* bytes;
};

template <class D> HWY_INLINE ByteTable<D> LoadByteTable(D, const std::uint8_t* table)
{
    return {table};
}

template <class D> struct ByteIndex {
    std::uint8_t value;
};

template <class D> HWY_INLINE ByteIndex<D> SplitIndex(D, hn::Vec<D> bytes)
{
    return {hn::GetLane(bytes)};
}

template <class D> HWY_INLINE hn::Vec<D> LookUp(const ByteTable<D>& table, const ByteIndex<D>& index)
{
    return hn::Set(D(), table.bytes[index.value]);
}

#else

template <class D> struct ByteTable {
    hn::Vec<D> parts[16];
};

template <class D> HWY_INLINE ByteTable<D> LoadByteTable(D d, const std::uint8_t* table)
{
    ByteTable<D> loaded;
    for (int k = 0; k < 16; ++k)
        loaded.parts[k] = hn::LoadDup128(d, table + 16 * k);
    return loaded;
}

// The parts of an index byte, shared by lookups in several tables.
template <class D> struct ByteIndex {
    hn::Vec<D> low;
    hn::Mask<D> high[4];  // bits 4 to 7
};

template <class D> HWY_INLINE ByteIndex<D> SplitIndex(D d, hn::Vec<D> bytes)
{
    ByteIndex<D> index;
    index.low = hn::And(bytes, hn::Set(d, 0x0F));
    for (int j = 0; j < 4; ++j)
        index.high[j] = hn::TestBit(bytes, hn::Set(d, static_cast<std::uint8_t>(0x10 << j)));
    return index;
}

template <class D> HWY_INLINE hn::Vec<D> LookUp(const ByteTable<D>& table, const ByteIndex<D>& index)
{
    hn::Vec<D> level[16];
    for (int k = 0; k < 16; ++k)
        level[k] = hn::TableLookupBytes(table.parts[k], index.low);
    for (int j = 0, width = 8; j < 4; ++j, width /= 2)
        for (int k = 0; k < width; ++k)
            level[k] = hn::IfThenElse(index.high[j], level[2 * k + 1], level[2 * k]);
    return level[0];
}

#endif

}  // namespace morvek::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
