#include <bit>
#include <cstring>
#include <optional>

#include "Cir.h"
#include "_MyFunc/CheckedInt.h"
#include "_MyFunc/TextCompare.h"
#include "_MyFunc/UserEvents.h"

namespace morvek {

static_assert(std::endian::native == std::endian::little, "records are copied in file byte order");

namespace {

constexpr std::string_view kSignature = "-noselgroup-";
// Fewest bytes a material (three lengths or numbers and three values) and a
// mesh (index and two counts) occupy; a count above what the bytes left can
// hold cannot be real.
constexpr std::size_t kSmallestMaterial = 24;
constexpr std::size_t kSmallestMesh = 12;

std::optional<std::int32_t> ReadInt(ByteCursor& in)
{
    if (in.Remaining() < 4)
        return std::nullopt;
    return in.ReadLE<std::int32_t>();
}

std::optional<std::uint32_t> ReadWord(ByteCursor& in)
{
    if (in.Remaining() < 4)
        return std::nullopt;
    return in.ReadLE<std::uint32_t>();
}

// A count that is not negative and whose records of `recordSize` bytes fit
// in what is left.
std::optional<std::size_t> ReadCount(ByteCursor& in, std::size_t recordSize)
{
    const auto count = ReadInt(in);
    if (!count || !FitsInRemaining(*count, recordSize, in.Remaining()))
        return std::nullopt;
    return static_cast<std::size_t>(*count);
}

// A length-prefixed string; a length of zero or less is the empty string.
bool ReadString(ByteCursor& in, std::string& text)
{
    const auto length = ReadInt(in);
    if (!length)
        return false;
    if (*length <= 0)
        return true;
    if (!FitsInRemaining(*length, 1, in.Remaining()))
        return false;
    text = ToByteString(in.Take(static_cast<std::size_t>(*length)));
    return true;
}

bool ReadMaterial(ByteCursor& in, TCirMaterial& material)
{
    if (!ReadString(in, material.Name1))
        return false;
    const auto number = ReadInt(in);
    if (!number)
        return false;
    material.Number = *number;
    if (!ReadString(in, material.Name2))
        return false;
    for (std::uint32_t* value : {&material.Value1, &material.Value2, &material.Value3}) {
        const auto word = ReadWord(in);
        if (!word)
            return false;
        *value = *word;
    }
    return true;
}

// Sizes `records` to a count read from the stream and fills them with one copy.
template <class Record>
bool ReadRecords(ByteCursor& in, PackedArray<Record>& records)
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
    const auto materInd = ReadInt(in);
    if (!materInd)
        return false;
    mesh.MaterInd = *materInd;
    return ReadRecords(in, mesh.Vertix) && ReadRecords(in, mesh.Triangles);
}

}  // namespace

void ClearCir(TCirFile& cir)
{
    cir = TCirFile{};
}

bool ReadCirFile(ByteView bytes, TCirFile& cir)
{
    ClearCir(cir);
    ByteCursor in(bytes);
    in.ReadSome(cir.Header.data(), cir.Header.size());

    const auto materialCount = ReadCount(in, kSmallestMaterial);
    if (!materialCount)
        return false;
    cir.MatLib.Materials.resize(*materialCount);
    for (TCirMaterial& material : cir.MatLib.Materials)
        if (!ReadMaterial(in, material))
            return false;

    const auto blockValue = ReadWord(in);
    if (!blockValue)
        return false;
    cir.BlockA.Value = *blockValue;
    if (!ReadRecords(in, cir.BlockA.Bones))
        return false;

    const auto meshsValue = ReadWord(in);
    if (!meshsValue)
        return false;
    cir.Meshs.Value = *meshsValue;

    if (!SameText(ToByteString(in.Take(kSignature.size())), kSignature)) {
        Beep();
        ShowMessage("Wrong signature 1");
        return false;
    }

    const auto meshCount = ReadCount(in, kSmallestMesh);
    if (!meshCount)
        return false;
    cir.Meshs.Items.resize(*meshCount);
    for (TCirMesh& mesh : cir.Meshs.Items)
        if (!ReadMesh(in, mesh))
            return false;
    return true;
}

}  // namespace morvek
