#include <bit>
#include <cstring>
#include <optional>

#include "Cir.h"
#include "_MyFunc/CheckedInt.h"
#include "_MyFunc/TextCompare.h"

namespace morvek {

static_assert(std::endian::native == std::endian::little, "records are copied in file byte order");

namespace {

constexpr std::string_view kSignature = "-noselgroup-";
// Fewest bytes a material (three lengths or numbers and three values) and a
// mesh (index and two counts) occupy; a count above what the bytes left can
// hold cannot be real.
constexpr std::size_t kSmallestMaterial = 24;
constexpr std::size_t kSmallestMesh = 12;

// A 32-bit field, when four bytes are left for it.
template <class Field> bool ReadField(ByteCursor& in, Field& field)
{
    static_assert(sizeof(Field) == 4);
    if (in.Remaining() < 4)
        return false;
    field = in.ReadLE<Field>();
    return true;
}

// A count that is not negative and whose records of `recordSize` bytes fit
// in what is left.
std::optional<std::size_t> ReadCount(ByteCursor& in, std::size_t recordSize)
{
    std::int32_t count = 0;
    if (!ReadField(in, count) || !FitsInRemaining(count, recordSize, in.Remaining()))
        return std::nullopt;
    return static_cast<std::size_t>(count);
}

// A length-prefixed string; a length of zero or less is the empty string.
bool ReadString(ByteCursor& in, std::string& text)
{
    std::int32_t length = 0;
    if (!ReadField(in, length))
        return false;
    if (length <= 0)
        return true;
    if (!FitsInRemaining(length, 1, in.Remaining()))
        return false;
    text = ToByteString(in.Take(static_cast<std::size_t>(length)));
    return true;
}

bool ReadMaterial(ByteCursor& in, TCirMaterial& material)
{
    return ReadString(in, material.Name1) && ReadField(in, material.Number) && ReadString(in, material.Name2) &&
           ReadField(in, material.Value1) && ReadField(in, material.Value2) && ReadField(in, material.Value3);
}

// Sizes `records` to a count read from the stream and fills them with one copy.
template <class Record> bool ReadRecords(ByteCursor& in, PackedArray<Record>& records)
{
    const auto count = ReadCount(in, sizeof(Record));
    if (!count)
        return false;
    records.resize(*count);
    if (*count > 0)
        std::memcpy(records.data(), in.Take(*count * sizeof(Record)).data(), *count * sizeof(Record));
    return true;
}

bool ReadMesh(ByteCursor& in, TCirMesh& mesh)
{
    return ReadField(in, mesh.MaterInd) && ReadRecords(in, mesh.Vertix) && ReadRecords(in, mesh.Triangles);
}

// Sizes `items` to a count read from the stream, each taking at least
// `smallestItem` bytes, and reads them one after the other.
template <class Item>
bool ReadList(ByteCursor& in, std::size_t smallestItem, std::vector<Item>& items, bool (*readItem)(ByteCursor&, Item&))
{
    const auto count = ReadCount(in, smallestItem);
    if (!count)
        return false;
    items.resize(*count);
    for (Item& item : items)
        if (!readItem(in, item))
            return false;
    return true;
}

}  // namespace

void ClearCir(TCirFile& cir)
{
    cir = TCirFile{};
}

bool ReadCirFile(ByteView bytes, TCirFile& cir, Notices& notices)
{
    ClearCir(cir);
    ByteCursor in(bytes);
    in.ReadSome(cir.Header.data(), cir.Header.size());
    if (!ReadList(in, kSmallestMaterial, cir.MatLib.Materials, ReadMaterial) || !ReadField(in, cir.BlockA.Value) ||
        !ReadRecords(in, cir.BlockA.Bones) || !ReadField(in, cir.Meshs.Value))
        return false;
    if (!SameText(AsText(in.Take(kSignature.size())), kSignature)) {
        notices.Refuse("Wrong signature 1");
        return false;
    }
    return ReadList(in, kSmallestMesh, cir.Meshs.Items, ReadMesh);
}

}  // namespace morvek
